/*
 * Gives each node type and property one shared juce::Identifier whose text is its C++ name, then
 * names some fixed texts as juce::String constants. Renaming an identifier therefore also changes
 * the text looked up in a tree, and trees holding the old text no longer match.
 */
#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Every node type and property name of the rig document, in one place.
namespace vesk::zanjara::rig
{
// VESK_RIG_ID (uid) becomes an Identifier uid holding "uid". Being inline, it is one object in the
// whole program, so RigIndex can keep its address. A parameter of the same name hides it, which is
// why newGate writes rig::kind.
#define VESK_RIG_ID(n) inline const juce::Identifier n { #n };
// node types
VESK_RIG_ID (RIG)
VESK_RIG_ID (FIELDS)
VESK_RIG_ID (FIELD)
VESK_RIG_ID (GATES)
VESK_RIG_ID (GATE)
VESK_RIG_ID (PORTS)
VESK_RIG_ID (PORT)
VESK_RIG_ID (LEARN)
VESK_RIG_ID (LINK)
// properties
VESK_RIG_ID (name)
VESK_RIG_ID (tempo)
VESK_RIG_ID (follow)
VESK_RIG_ID (version)
VESK_RIG_ID (uid)
VESK_RIG_ID (product)
VESK_RIG_ID (format)
VESK_RIG_ID (kind)
VESK_RIG_ID (on)
VESK_RIG_ID (level)
VESK_RIG_ID (state)
VESK_RIG_ID (stateFormat)
VESK_RIG_ID (src)
VESK_RIG_ID (dst)
VESK_RIG_ID (amount)
VESK_RIG_ID (channel)
VESK_RIG_ID (transpose)
VESK_RIG_ID (dir)
VESK_RIG_ID (clock)
VESK_RIG_ID (cc)
VESK_RIG_ID (target)
VESK_RIG_ID (pan)
VESK_RIG_ID (mute)
VESK_RIG_ID (solo)
VESK_RIG_ID (ret)
VESK_RIG_ID (masterLevel)
VESK_RIG_ID (channelOut)
VESK_RIG_ID (lowest)
VESK_RIG_ID (highest)
VESK_RIG_ID (velLow)
VESK_RIG_ID (velHigh)
VESK_RIG_ID (velFixed)
VESK_RIG_ID (octDown)
VESK_RIG_ID (octUp)
// node types
VESK_RIG_ID (SCENES)
VESK_RIG_ID (SCENE)
VESK_RIG_ID (FV)
VESK_RIG_ID (GV)
// properties
VESK_RIG_ID (slot)
VESK_RIG_ID (sceneBars)
// node types
VESK_RIG_ID (MACROS)
VESK_RIG_ID (MACRO)
VESK_RIG_ID (MAP)
// properties
VESK_RIG_ID (lo)
VESK_RIG_ID (hi)
VESK_RIG_ID (value)
VESK_RIG_ID (hwPort)
VESK_RIG_ID (hwChannel)
VESK_RIG_ID (hwPair)
VESK_RIG_ID (late)
VESK_RIG_ID (lookahead)
VESK_RIG_ID (loop)
#undef VESK_RIG_ID

inline const juce::String kAudio { "audio" };
inline const juce::String kMidi { "midi" };
inline const juce::String kInstrument { "INSTRUMENT" };
inline const juce::String kEffect { "EFFECT" };
// Differs from kMidi only in case, and juce::String's == tells the two apart.
inline const juce::String kMidiTool { "MIDI" };
inline const juce::String kHardware { "HARDWARE" };
// Includes the dot.
inline const juce::String kFileExtension { ".zanjara" };
inline const juce::String kMain { "out:1" };
inline const juce::String kAllMidiIn { "midiin:all" };
} // namespace vesk::zanjara::rig
