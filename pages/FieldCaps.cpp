/*
 * Works out a field's capabilities from the processor inside its live node, or from the field's
 * kind while there is no such processor.
 */
#include "FieldCaps.h"
#include "engine/FieldNode.h"

namespace vesk::zanjara::ui
{
FieldCaps fieldCaps (const Engine& engine, const juce::String& uid)
{
    FieldCaps caps;
    const auto kind = engine.field (uid)[rig::kind].toString();
    auto* node = engine.fieldNode (uid);
    caps.live = node != nullptr;

    // A node whose inner is still null counts as live but is judged by kind below.
    if (node != nullptr && node->inner != nullptr)
    {
        auto& hosted = *node->inner;
        const auto* main = hosted.getBus (true, 0);
        // A disabled main bus counts as 0 channels, so inputs on other buses then show as a side
        // chain.
        const int mainIns = main != nullptr && main->isEnabled() ? main->getNumberOfChannels() : 0;
        caps.takesAudio = mainIns > 0;
        caps.hasSide = hosted.getTotalNumInputChannels() > mainIns;
        caps.givesAudio = node->getTotalNumOutputChannels() > 0;
        caps.acceptsMidi = node->acceptsMidi();
        caps.producesMidi = node->producesMidi();
        if (kind == rig::kHardware)
            caps.takesAudio = caps.hasSide = false;
        return caps;
    }

    caps.takesAudio = kind == rig::kEffect;
    caps.givesAudio = kind != rig::kMidiTool;
    caps.acceptsMidi = kind != rig::kEffect;
    caps.producesMidi = kind == rig::kMidiTool;
    return caps;
}
} // namespace vesk::zanjara::ui
