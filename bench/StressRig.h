#pragma once

#include "engine/Maker.h"
#include "engine/Rig.h"

namespace vesk::zanjara::bench
{
/** 64 products: 16 sources (instruments and the arpeggiator into instruments), each run through
    three effects, with sends between strips: 256 gates in all. */
juce::ValueTree stressRig (const Maker& maker);
} // namespace vesk::zanjara::bench
