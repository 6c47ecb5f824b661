#pragma once

#include "engine/Engine.h"

namespace vesk::zanjara
{
/** The RESET dock's chips, in the order their names join the undo label. */
const juce::StringArray& resetParts();

/** Puts the ticked parts of the rig (LEVELS, GATES, WIRING, CLOCK, FIELDS) back to the start as
    one undo step, in a fixed order whatever the ticks' order. Returns the dock's message line. */
juce::String resetRig (Engine& engine, const juce::StringArray& ticked);
} // namespace vesk::zanjara
