#pragma once

#include <juce_core/juce_core.h>

namespace vesk::zanjara::rig
{
/** A parsed endpoint string. */
struct End
{
    /** What an endpoint names, numbered 0 to 6 in this order. */
    enum Kind
    {
        invalid,
        inputPair,    // "in:<n>"
        outputPair,   // "out:<n>"
        field,        // "field:<uid>"
        sideChain,    // "field:<uid>:side"
        midiIn,       // "midiin:<port>", "midiin:all"
        midiOut       // "midiout:<port>"
    };

    Kind kind = invalid;
    juce::String id;   // field uid (field, sideChain) or port name (midiIn, midiOut; "all" for every input)
    int number = 0;    // pair number 1..16 (inputPair, outputPair)

    /** A field's main bus or its side chain. */
    bool onField() const noexcept { return kind == field || kind == sideChain; }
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
