#pragma once

#include "engine/Engine.h"

namespace vesk::zanjara::ui
{
/** What a field can be dug to and from. */
struct FieldCapabilities
{
    bool takesAudio = false;
    bool hasSide = false;
    bool givesAudio = false;
    bool acceptsMidi = false;
    bool producesMidi = false;
};

/** Read from the field's live node, or from its kind while it has none; a box on the desk
    never takes audio or a side chain. */
FieldCapabilities capabilitiesOf (const Engine& engine, const juce::ValueTree& field);
} // namespace vesk::zanjara::ui
