#pragma once

#include <juce_core/juce_core.h>
#include <memory>
#include <string>

namespace vesk::test
{
/** What the tests' own blank set holds: the elements the export relies on, a little of what it
    empties, and something it must leave alone. Each flag takes one part away. */
struct BlankSetShape
{
    bool midiTrack = true;
    bool audioTrack = true;
    bool returnTrack = true;
    bool nextPointeeValue = true;
    bool mainTrack = true;
    bool sendsPre = true;
    int nextPointee = 500;   // the Value of NextPointeeId; the pointees inside run up to kLargestPointee
};

/** The largest pointee number inside the blank set that blankSetXml writes. */
inline constexpr int kLargestPointee = 77;

juce::String blankSetXml (const BlankSetShape& shape = {});

/** A private applications folder that the export searches (its environment variable names it
    while this lives), into which a test puts fake Live applications holding a blank set. */
class FakeLive
{
public:
    FakeLive();
    ~FakeLive();

    /** Writes the text, gzipped, as the blank set of the named application; returns the set file. */
    juce::File install (const juce::String& appName = "Ableton Live 12 Suite.app", const juce::String& xml = blankSetXml());

    /** The blank set's place inside an application folder. */
    static juce::File setIn (const juce::File& app);

    juce::File applications;

private:
    std::string oldValue;
    bool hadValue = false;
};

/** The set file's text (gunzipped); empty when it isn't gzip. */
juce::String gunzip (const juce::File& file);

/** The set file parsed back. */
std::unique_ptr<juce::XmlElement> readSet (const juce::File& file);
} // namespace vesk::test
