#pragma once

#include "engine/Engine.h"

namespace vesk::zanjara
{
/** Rolls the ticked parts of the mix (LEVELS, SENDS, ROUTES) a random distance, amount 0..1,
    towards random values, as one undo step; keeps the rig from before the series. Returns the
    dock's message line. */
juce::String rollRandom (Engine& engine, const juce::StringArray& ticked, float amount, juce::Random& random);

/** Swaps between the rig from before the rolls and the last roll, one undo step; nothing
    without a series. */
void swapOriginal (Engine& engine);
} // namespace vesk::zanjara
