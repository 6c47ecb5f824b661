#pragma once

#include "RigNames.h"

namespace vesk::zanjara::rig
{
/** A new rig: name, tempo 120, no follow port, version 1, and the four empty containers. */
juce::ValueTree empty (const juce::String& name);

/** Ten lower-case hex digits: the top 40 bits of a system-random 64-bit value. */
juce::String newUid();

/** The name without a leading "VESK " (exact case). */
juce::String shortName (const juce::String& productName);
} // namespace vesk::zanjara::rig
