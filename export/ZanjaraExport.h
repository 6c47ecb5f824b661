#pragma once

#include "engine/Engine.h"
#include <juce_audio_processors/juce_audio_processors.h>

namespace vesk::zanjara
{
class Catalog;
}

namespace vesk::zanjara::exporter
{
struct Options
{
    int bars = 8;                // stems' length in bars of four beats; below 1 no stems
    double sampleRate = 48000.0; // of the stem render and the stem files
};

struct Result
{
    bool ok = false;
    juce::String error;
    juce::File als;
    juce::File stems;           // the STEMS folder, when stems were written
    int stemBars = 0;           // the bars of the stems written
    juce::StringArray notes;
    juce::StringArray unwritten; // names of the files asked for that could not be written
};

/** Where the AudioUnit twins of the products come from: the catalog, or a test's stand-in. */
class AudioUnits
{
public:
    virtual ~AudioUnits() = default;

    /** The installed AudioUnit of exactly this product name. */
    virtual bool find (const juce::String& product, juce::PluginDescription& out) = 0;

    /** The state of a fresh instance of the unit; false when no instance can be made. */
    virtual bool freshState (const juce::PluginDescription& unit, double sampleRate, juce::MemoryBlock& state) = 0;
};

/** Names a folder searched for Ableton Live in place of /Applications (machines without it). */
inline constexpr const char* kApplicationsVariable = "VESK_APPLICATIONS";

/** Writes the engine's rig into the folder as a Live set, with stems, the last take and the
    ABOUT file. Synchronous, on the calling thread. */
Result toAbleton (Engine& engine, Catalog& catalog, const juce::File& folder, const Options& options);

/** The same, with the stems' products from `maker` and the devices' AudioUnits from `units`. */
Result toAbleton (Engine& engine, Maker& maker, AudioUnits& units, const juce::File& folder, const Options& options);

/** /Applications, or the folder the environment variable names. */
juce::File applicationsFolder();

/** Live's blank set inside the last "Ableton Live*.app" of the folder that holds one; none when no app does. */
juce::File findBlankSet (const juce::File& applications);
} // namespace vesk::zanjara::exporter
