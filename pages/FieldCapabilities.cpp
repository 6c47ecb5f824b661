/*
 * Works out what a field can be dug to and from, asking the live node when there is one and
 * otherwise judging by the field's kind.
 */
#include "FieldCapabilities.h"
#include "engine/FieldNode.h"

namespace vesk::zanjara::ui
{
FieldCapabilities capabilitiesOf (const Engine& engine, const juce::ValueTree& field)
{
    FieldCapabilities c;
    const auto kind = field[rig::kind].toString();
    if (auto* node = engine.fieldNode (field[rig::uid].toString()))
    {
        int mainIns = 0, totalIns = 0;
        // A node without an inner processor leaves both counts at 0, so it takes no audio and no
        // side chain.
        if (auto* hosted = node->inner.get())
        {
            if (auto* bus = hosted->getBus (true, 0); bus != nullptr && bus->isEnabled())
                mainIns = bus->getNumberOfChannels();
            totalIns = hosted->getTotalNumInputChannels();
        }
        const bool hardware = kind == rig::kHardware;
        c.takesAudio = mainIns > 0 && ! hardware;
        // Inputs beyond the main bus are the side chain: 4 in total with 2 on the main bus gives
        // true.
        c.hasSide = totalIns > mainIns && ! hardware;
        c.givesAudio = node->getTotalNumOutputChannels() > 0;
        c.acceptsMidi = node->acceptsMidi();
        c.producesMidi = node->producesMidi();
        return c;
    }
    c.takesAudio = kind == rig::kEffect;
    c.givesAudio = kind != rig::kMidiTool;
    c.acceptsMidi = kind != rig::kEffect;
    c.producesMidi = kind == rig::kMidiTool;
    return c;
}
} // namespace vesk::zanjara::ui
