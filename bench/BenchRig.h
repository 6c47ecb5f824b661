#pragma once

#include "engine/Engine.h"

namespace vesk::zanjara::bench
{
/** A fresh private HOME (a temporary folder of this name and the process id) whose ~/.vst3 holds the bundles of that folder. */
juce::File productsHome (const juce::String& name, const juce::File& products);

/** productsHome with the built stand-ins, made this process's HOME. */
juce::File useBuiltProducts (const juce::String& name);

/** Prepares the engine, loads the rig into it and prepares again, as the command line does, then plays. */
void startPlaying (Engine& engine, const juce::ValueTree& rigTree);

/** Strips of four products (a source run through three effects) and sends downhill between them:
    `fields` products (rounded down to whole strips) and `gates` gates, as many as the strips allow
    (the sends into sources, which take no audio, carry a reason). The water only runs downhill, so
    the rig has no circle. */
juce::ValueTree largeRig (const Maker& maker, int fields, int gates);

/** 64 products: 16 sources (instruments and the arpeggiator into instruments), each run through
    three effects, with sends between strips: 256 gates in all. */
juce::ValueTree stressRig (const Maker& maker);

/** 64 products as they stand on THE DITCH in four full columns: sixteen chains of a source (the
    sources in turn) and three effects (the last one side-chained from the source); every chain
    also sends into the next four chains one column down: 256 gates in all, none uphill. */
juce::ValueTree ditchRig (const Maker& maker, const juce::StringArray& sources, const juce::StringArray& effects);

/** ditchRig of the stand-in products. */
juce::ValueTree ditchRig (const Maker& maker);

} // namespace vesk::zanjara::bench
