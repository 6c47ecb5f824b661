#pragma once

#include "RigNames.h"
#include <juce_core/juce_core.h>
#include <limits>

namespace vesk::zanjara::rig
{
/** A new rig: name, tempo 120, no follow port, version 1, and the four empty containers. */
juce::ValueTree empty (const juce::String& name);

/** Ten lower-case hex digits: the top 40 bits of a system-random 64-bit value. */
juce::String newUid();

/** The uid made from one drawn value (the top 40 bits, leading zeros kept). */
juce::String uidFrom (juce::uint64 value);

/** A new open GATE with a new uid, no channel or transpose, not yet in any rig. */
juce::ValueTree newGate (const juce::String& kind, const juce::String& src, const juce::String& dst, double amount);

/** The name without a leading "VESK " (exact case). */
juce::String shortName (const juce::String& productName);

/** A FIELD's `state` text back into bytes. False (and an empty block) when the text is not
    JUCE's base64 form or claims more bytes than its characters can hold: JUCE itself would
    allocate whatever count the text states, gigabytes included. */
bool decodeState (const juce::String& stateText, juce::MemoryBlock& out);

/** Largest rig file that is read at all: as large as JUCE's strings and blocks, which count in
    int, can hold, so that every rig a save produces (product states of hundreds of MB) opens. */
inline constexpr juce::int64 kMaxFileBytes = std::numeric_limits<int>::max();

/** Deepest element nesting and most attributes on one element that a rig text may have;
    a real rig nests four deep and carries about twenty properties a node. */
inline constexpr int kMaxDepth = 64;
inline constexpr int kMaxAttributes = 256;

/** True when JUCE's own XML parser can take the text safely, for files that JUCE itself reads
    (the settings): it recurses once per nesting level, expands DTD entities and copies a string
    once per entity in it. The check follows the parser's own reading of the text and accepts only
    plain XML (no DTD, CDATA or unknown entities) nested at most kMaxDepth deep, whose entities
    cost the parser at most kMaxEntityCopies characters copied; a text it accepts the parser reads
    the same way. Outside input that the program parses itself goes through readXml instead. */
bool safeXml (const juce::String& text);

/** Characters JUCE's parser may copy for entities in one text safeXml accepts: well over what
    the program's own settings need, well under a second of copying. */
inline constexpr juce::int64 kMaxEntityCopies = 32 * 1024 * 1024;

/** True when juce::ValueTree::fromXml can take the element safely: it decodes every attribute
    named "base64:..." as a binary block of the byte count the text states, so each of those
    must claim no more than its characters hold (as decodeState demands). */
bool safeForTree (const juce::XmlElement& xml);

/** The program's folder below one of the user's own, the maker's folder first. */
inline const juce::String kProgramFolder { "Quarnwick/VESK ZANJARA" };

/** kProgramFolder under a user folder: under the music folder the rigs, takes, exports and the
    controller file; under the application data folder the settings, the product cache and the
    autosave. */
juce::File programFolder (juce::File::SpecialLocationType userFolder);

/** The child of a folder named by outside text (a rig or product name): made a legal file name
    and joined by hand, so no name ("~x", "..", a separator) can lead outside the folder. The
    suffix (the system's own: a time, an extension) follows as it stands, so the cut of a long
    name to a legal length falls on the name alone. */
juce::File childFile (const juce::File& folder, const juce::String& name, const juce::String& suffix = {});

/** The file of a name directly in a folder, the name taken as it is: getChildFile (and so
    withFileExtension) would read a leading "~" as a home folder. */
juce::File fileIn (const juce::File& folder, const juce::String& name);
} // namespace vesk::zanjara::rig
