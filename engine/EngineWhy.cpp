/*
 * Finds the one line of text that tells why a field is not heard or is out of step. fieldWhy tests
 * the causes in a fixed order and returns the first that holds: hardware ports and timing, a noted
 * load reason, OFF, the mixer through mixWhy, then closed gates. An empty string means that no
 * cause was found or that the field does not exist.
 */
#include "Engine.h"
#include <cmath>

namespace vesk::zanjara
{
juce::String Engine::fieldWhy (const juce::String& uid) const
{
    const auto f = field (uid);
    if (! f.isValid())
        return {};

    if (f[rig::kind].toString() == rig::kHardware)
    {
        const auto port = f[rig::hwPort].toString();
        if (port.isNotEmpty() && ! hub.outputs().contains (port))
            return "MIDI OUT " + port + " IS UNPLUGGED";
        const auto pair = (juce::int64) (int) f.getProperty (rig::hwPair, 1);
        // Pair 2 is channels 3-4 and starts at index 2, so a graph with 2 inputs reports it. The
        // 64-bit type keeps the doubling from overflowing.
        if (2 * pair - 2 >= graph.getTotalNumInputChannels())
            return "THE INTERFACE HAS NO INPUTS " + juce::String (2 * pair - 1) + "-" + juce::String (2 * pair);
        // As the line-up reads them: what is no finite number counts as 0.
        const auto ms = [] (const juce::var& v) { const double d = v; return std::isfinite (d) ? d : 0.0; };
        const double late = ms (f.getProperty (rig::late, 0.0));
        const double lookahead = ms (rigTree.getProperty (rig::lookahead, 0.0));
        // Up to half a millisecond over is tolerated; 12.4 against a lookahead of 10 asks for 12
        // ms. The cap keeps the cast to an integer in range.
        if (late > lookahead + 0.5 && lookahead > 0.0)
            return "LATER THAN THE LOOKAHEAD: RAISE IT TO " + juce::String ((juce::int64) std::nearbyint (juce::jmin (late, 1.0e12))) + " ms (THE RIVER)";
    }

    if (const auto reason = loadReasons.find (uid); reason != loadReasons.end())
        return reason->second;
    if (! (bool) f.getProperty (rig::on, false))
    {
        static const juce::String off ("OFF  (EVERY SETTING STAYS)");
        return off;
    }
    if (const auto mix = mixWhy (uid); mix.isNotEmpty())
        return mix;

    if (f[rig::kind].toString() != rig::kMidiTool)
    {
        for (const auto& gate : index.gatesFromField (uid))
            if ((bool) gate.getProperty (rig::on, false))
                return {};
        static const juce::String nowhere ("NO GATE OPEN: ITS WATER GOES NOWHERE");
        return nowhere;
    }
    return {};
}

juce::String Engine::mixWhy (const juce::String& uid) const
{
    const auto f = field (uid);
    if (! f.isValid())
        return {};
    if ((bool) f.getProperty (rig::mute, false))
    {
        static const juce::String muted ("MUTED  (THE MIXER)");
        return muted;
    }
    // Tested after mute: a muted return still reads as muted, but another strip's solo is no
    // reason for it.
    if ((bool) f.getProperty (rig::solo, false) || (bool) f.getProperty (rig::ret, false))
        return {};
    static const juce::String silent ("SILENT: ANOTHER STRIP IS SOLOED  (THE MIXER)");
    return index.anySolo() ? silent : juce::String();
}
} // namespace vesk::zanjara
