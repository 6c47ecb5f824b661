#pragma once

#include "engine/Engine.h"

namespace vesk::zanjara::ui
{
/** What a field can take and give: read from its live node, or from its kind without one.
    A HARDWARE box never takes audio or a side chain. */
struct FieldCaps
{
    bool live = false;
    bool takesAudio = false;
    bool hasSide = false;
    bool givesAudio = true;
    bool acceptsMidi = false;
    bool producesMidi = false;
};

FieldCaps fieldCaps (const Engine& engine, const juce::String& uid);
} // namespace vesk::zanjara::ui
