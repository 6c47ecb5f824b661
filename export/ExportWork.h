#pragma once

#include "ZanjaraExport.h"
#include "engine/Rig.h"
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

// The pieces of one export call, shared by its source files.
namespace vesk::zanjara::exporter
{
/** One FIELD as the export reads it. */
struct Strip
{
    juce::String uid;
    juce::String product;
    juce::String kind;
    bool ret = false;
    bool on = true;
    bool mute = false;
    bool solo = false;
    float level = 1.0f;
    float pan = 0.0f;
};

/** One GATE that is not a loop. */
struct Wire
{
    juce::String src;
    juce::String dst;
    float amount = 0.0f;
    bool on = false;
};

//==============================================================================
// Strips into tracks.

struct Layout
{
    std::map<juce::String, juce::String> successor;
    std::set<juce::String> chained;
    juce::StringArray heads;
    juce::StringArray returns;
    juce::String master;
};

/** Chains, returns, the master chain and the heads, from the strips and the audio wires. */
Layout group (const std::vector<Strip>& strips, const std::vector<Wire>& audio);

/** The chain that starts with the uid; stops at a repeat. */
juce::StringArray followChain (const Layout& layout, const juce::String& uid);

//==============================================================================
// The blank set and the element helpers.

inline constexpr float kFloor = 0.0003162277571f;      // -70 dB
inline constexpr float kVolumeCeiling = 1.99526238f;   // +6 dB
inline constexpr float kSendCeiling = 1.0f;            // 0 dB

struct BlankSet
{
    std::unique_ptr<juce::XmlElement> document;
    juce::XmlElement* liveSet = nullptr;
    juce::XmlElement* tracks = nullptr;
    std::unique_ptr<juce::XmlElement> midiTrack, audioTrack, returnTrack;
};

/** Reads the gzipped blank set and keeps its track patterns; returns the failure text or empty. */
juce::String readBlankSet (const juce::File& file, BlankSet& out);

/** First child of that tag, without regard to case; null for a null element. */
juce::XmlElement* child (juce::XmlElement* element, const juce::String& tag);

/** Follows tags separated by "/" from the element; null when a step is missing. */
juce::XmlElement* path (juce::XmlElement* element, const juce::String& tags);

bool isPointee (const juce::XmlElement& element);
int maxPointee (const juce::XmlElement& element);

/** Gives every pointee with an "Id" the next number, the element before its children. */
void renumber (juce::XmlElement& element, int& counter);

/** Writes the element's "Value"; a missing element skips the write. */
void setValue (juce::XmlElement* element, const juce::String& value);

/** Seven digits after the point, as the set writes levels, pans, sends and tempi. */
juce::String fixed (double value);

/** Limits a level; a value that is no number goes to the low end. */
float limited (float value, float lo, float hi);

//==============================================================================
// The device of one product.

struct DeviceContext
{
    AudioUnits& units;
    Engine& engine;
    juce::StringArray& notes;
    double sampleRate = 48000.0;
};

/** The AuPluginDevice element of the strip's product, or null (with its note). */
std::unique_ptr<juce::XmlElement> makeDevice (const Strip& strip, DeviceContext& context);

struct ComponentCodes
{
    int type = 0, subtype = 0, maker = 0;
};

/** The three codes from the last part of an AudioUnit's file-or-identifier. */
ComponentCodes componentCodes (const juce::String& fileOrIdentifier);

/** The preset as upper-case hexadecimal, a line feed before each 80 digits and one at the end. */
juce::String hexLines (const juce::MemoryBlock& bytes);

/** The VST3 component state held in a JUCE VST3 host state; empty when it isn't one. */
juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& stored);

/** Cuts a JUCE plug-in's private-data trailer off a component state. */
juce::MemoryBlock withoutPrivateData (const juce::MemoryBlock& state);

//==============================================================================
// One call.

struct Work
{
    Work (Engine& e, Maker& m, AudioUnits& u, const Options& o, Result& r)
        : engine (e), maker (m), units (u), options (o), result (r)
    {
    }

    const Strip* strip (const juce::String& uid) const;
    DeviceContext devices() { return { units, engine, result.notes, options.sampleRate }; }

    Engine& engine;
    Maker& maker;
    AudioUnits& units;
    Options options;
    Result& result;

    std::vector<Strip> strips;
    std::map<juce::String, size_t> stripIndex;
    std::vector<Wire> audio, midi;
    Layout layout;
    BlankSet set;
    int pointee = 0;
    int trackId = 100;
    std::map<juce::String, int> trackIds;
    std::vector<std::pair<juce::String, juce::XmlElement*>> tracks;

    // What found a place in the set (or a note of its own): the rest is named in the notes.
    std::set<juce::String> placedFields;
    std::set<const Wire*> placedWires;
};

/** The heads' tracks, then the returns'. */
void addTracks (Work& work);

/** MIDI input routing between tracks, then the notes for MIDI wires to MIDI outputs. */
void routeMidi (Work& work);

/** The main track, SendsPre and NextPointeeId. */
void fillMain (Work& work);

/** A note for every field and gate that found no place in the set. */
void noteLeftOut (Work& work);

//==============================================================================
// Stems, the take copy and the ABOUT file.

/** Renders the stems through an engine of its own and writes them; returns the bars of the
    stems written (0 when none could be), with a note for each one that could not be. */
int writeStems (Work& work, const juce::File& folder);

void copyLastTake (Work& work, const juce::File& folder);

/** Writes the ABOUT file; a note and an entry in the result's unwritten list when it can't. */
void writeAbout (Work& work, const juce::File& folder, int bars);
} // namespace vesk::zanjara::exporter
