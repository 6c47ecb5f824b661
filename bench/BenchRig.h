#pragma once

#include "engine/Engine.h"

namespace vesk::zanjara::bench
{
/** A fresh private HOME (a temporary folder of this name) whose ~/.vst3 holds the built stand-ins. */
juce::File useBuiltProducts (const juce::String& name);

/** Prepares the engine, loads the rig into it and prepares again, as the command line does, then plays. */
void startPlaying (Engine& engine, const juce::ValueTree& rigTree);

/** 64 products: 16 sources (instruments and the arpeggiator into instruments), each run through
    three effects, with sends between strips: 256 gates in all. */
juce::ValueTree stressRig (const Maker& maker);
} // namespace vesk::zanjara::bench
