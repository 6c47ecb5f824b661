/*
 * Puts endpoint strings into the words used by undo labels and status messages. Each string is
 * parsed into a rig::End and worded by its kind; the two-ended form joins two such texts with " >
 * ", and describeGate feeds it the src and dst stored in a GATE.
 */
#include "Engine.h"

namespace vesk::zanjara
{
namespace
{
juce::String pairText (int pair)
{
    // Pairs count from 1: pair 1 reads "1-2", pair 3 reads "5-6".
    return juce::String (2 * pair - 1) + "-" + juce::String (2 * pair);
}
} // namespace

juce::String Engine::describe (const juce::String& endpoint) const
{
    const auto end = rig::parse (endpoint);
    switch (end.kind)
    {
        case rig::End::inputPair:
            return "INPUTS " + pairText (end.number);
        case rig::End::outputPair:
            return end.number == 1 ? juce::String ("MAIN OUT") : "OUTPUTS " + pairText (end.number);
        case rig::End::field:
        case rig::End::sideChain:
        {
            // A uid without a FIELD reads "?", so a gate whose field is gone still gets a label.
            const auto f = field (end.id);
            const auto name = f.isValid() ? rig::shortName (f[rig::product].toString()) : juce::String ("?");
            return end.kind == rig::End::sideChain ? name + " SIDE CHAIN" : name;
        }
        case rig::End::midiIn:
            return end.id == "all" ? juce::String ("EVERY MIDI IN") : "MIDI IN " + end.id;
        case rig::End::midiOut:
            return "MIDI OUT " + end.id;
        default:
            return "?";
    }
}

juce::String Engine::describe (const juce::String& src, const juce::String& dst) const
{
    return describe (src) + " > " + describe (dst);
}

juce::String Engine::describeGate (const juce::ValueTree& gate) const
{
    return describe (gate[rig::src].toString(), gate[rig::dst].toString());
}
} // namespace vesk::zanjara
