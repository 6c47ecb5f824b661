#pragma once

#include "Maker.h"
#include <juce_data_structures/juce_data_structures.h>
#include <functional>
#include <vector>

namespace vesk::zanjara::factory
{
/** A ready-made rig: its builder makes a new rig tree from whatever products the maker has. */
struct Rig
{
    juce::String name;
    juce::String description;
    juce::StringArray needs;
    std::function<juce::ValueTree (const Maker&)> build;
};

/** The six factory rigs, in menu order; built once. */
const std::vector<Rig>& rigs();
} // namespace vesk::zanjara::factory
