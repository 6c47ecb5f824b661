#pragma once

#include <juce_core/juce_core.h>

namespace vesk::zanjara::rig
{
/** A parsed endpoint string. */
struct End
{
    int kind = 0;      // 0 invalid, 1 input pair, 2 output pair, 3 field, 4 side chain, 5 MIDI in, 6 MIDI out
    juce::String id;   // field uid (3, 4) or port name (5, 6; "all" for every input)
    int number = 0;    // pair number 1..16 (1, 2)
};

End parse (const juce::String& endpoint);

/** A control target split by its parse rules. */
struct Target
{
    enum Kind { none, tempo, play, rec, master, scene, macro, field, gate, param };
    Kind kind = none;
    int number = 0;       // scene or macro slot (atoi of the text after the first ':'), or param index
    juce::String uid;     // field, gate, param
    juce::String aspect;  // "on", "level", "pan", "mute", "solo", "amount", or the param index text
};

Target parseTarget (const juce::String& target);
} // namespace vesk::zanjara::rig
