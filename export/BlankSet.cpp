/*
 * Finds the blank set inside an installed Live, unpacks and parses it, and keeps one copy each of
 * its MIDI, audio and return track to stamp new tracks from. readBlankSet fills a BlankSet whose
 * document owns the tree, so liveSet and tracks are borrowed pointers that die with it. child,
 * path and setValue accept a null element, which lets a long lookup be checked once at its end.
 * maxPointee and renumber agree through isPointee on which elements carry a set-wide id.
 */
#include "ExportWork.h"
#include "engine/XmlRead.h"
#include <cmath>
#include <cstdlib>

namespace vesk::zanjara::exporter
{
namespace
{
// Live's own blank set is well under a megabyte of XML: anything past this is no blank set.
constexpr juce::int64 kMostBlankSetBytes = 64 * 1024 * 1024;

const juce::String kBlankSetPath { "Contents/App-Resources/Builtin/Templates/DefaultLiveSet.als" };
} // namespace

juce::File applicationsFolder()
{
    const auto* named = std::getenv (kApplicationsVariable);
    if (named != nullptr && *named != 0)
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (named));
    return juce::File ("/Applications");
}

juce::File findBlankSet (const juce::File& applications)
{
    auto apps = applications.findChildFiles (juce::File::findDirectories, false, "Ableton Live*.app");
    std::sort (apps.begin(), apps.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });

    // Walks the sorted list from its end, so "Ableton Live 12 Suite.app" is tried before "Ableton
    // Live 11 Suite.app"; an application without the file is passed over.
    for (int i = apps.size(); --i >= 0;)
    {
        const auto set = apps.getReference (i).getChildFile (kBlankSetPath);
        if (set.existsAsFile())
            return set;
    }
    return {};
}

juce::XmlElement* child (juce::XmlElement* element, const juce::String& tag)
{
    if (element == nullptr)
        return nullptr;
    for (auto* c : element->getChildIterator())
        if (! c->isTextElement() && c->getTagName().equalsIgnoreCase (tag))
            return c;
    return nullptr;
}

juce::XmlElement* path (juce::XmlElement* element, const juce::String& tags)
{
    for (const auto& tag : juce::StringArray::fromTokens (tags, "/", {}))
        element = child (element, tag);
    return element;
}

bool isPointee (const juce::XmlElement& element)
{
    // Routing elements named "Target" match too, but renumber leaves them alone unless they have
    // an "Id".
    const auto& tag = element.getTagName();
    return tag.endsWith ("Target") || tag == "Pointee";
}

int maxPointee (const juce::XmlElement& element)
{
    int most = isPointee (element) ? element.getIntAttribute ("Id", 0) : 0;
    for (const auto* c : element.getChildIterator())
        most = juce::jmax (most, maxPointee (*c));
    return most;
}

void renumber (juce::XmlElement& element, int& counter)
{
    // With the counter at 500, three pointees get 500, 501 and 502 and the caller is left with
    // 503, so a following call goes on without overlap.
    if (isPointee (element) && element.hasAttribute ("Id"))
        element.setAttribute ("Id", counter++);
    for (auto* c : element.getChildIterator())
        renumber (*c, counter);
}

void setValue (juce::XmlElement* element, const juce::String& value)
{
    if (element != nullptr)
        element->setAttribute ("Value", value);
}

juce::String fixed (double value)
{
    if (! std::isfinite (value))
        value = 0.0;
    char text[64];
    // Adding 0.0 turns -0.0 into 0.0, so a pan of nothing has no sign.
    std::snprintf (text, sizeof (text), "%.7f", value + 0.0);
    const juce::String s (text);
    // A tiny negative such as -0.00000001 still rounds to "-0.0000000", which the addition can't
    // catch.
    return s == "-0.0000000" ? juce::String ("0.0000000") : s;
}

float limited (float value, float lo, float hi)
{
    // jlimit compares, and comparisons with NaN are false, so NaN would come through it unchanged.
    return std::isnan (value) ? lo : juce::jlimit (lo, hi, value);
}

juce::String readBlankSet (const juce::File& file, BlankSet& out)
{
    const juce::String unreadable { "LIVE'S BLANK SET COULDN'T BE READ" };
    const juce::String shape { "LIVE'S BLANK SET HAS AN UNEXPECTED SHAPE" };

    juce::FileInputStream raw (file);
    if (! raw.openedOk())
        return unreadable;
    juce::GZIPDecompressorInputStream gzip (&raw, false, juce::GZIPDecompressorInputStream::gzipFormat);
    juce::MemoryOutputStream text;
    // Asking for one byte past the limit tells a text of exactly 64 MiB, which passes, from a
    // longer one.
    if (text.writeFromInputStream (gzip, kMostBlankSetBytes + 1) > kMostBlankSetBytes)
        return unreadable;

    out.document = rig::readXml (text.getData(), text.getDataSize());
    out.liveSet = child (out.document.get(), "LiveSet");
    out.tracks = child (out.liveSet, "Tracks");
    if (out.tracks == nullptr)
        return unreadable;

    for (auto* track : out.tracks->getChildIterator())
    {
        const auto& tag = track->getTagName();
        std::unique_ptr<juce::XmlElement>* pattern = tag.equalsIgnoreCase ("MidiTrack")     ? &out.midiTrack
                                                     : tag.equalsIgnoreCase ("AudioTrack")  ? &out.audioTrack
                                                     : tag.equalsIgnoreCase ("ReturnTrack") ? &out.returnTrack
                                                                                             : nullptr;
        // The first track of each kind becomes the pattern; being a deep copy, it outlasts changes
        // to the Tracks list.
        if (pattern != nullptr && *pattern == nullptr)
            *pattern = std::make_unique<juce::XmlElement> (*track);
    }
    if (out.midiTrack == nullptr || out.audioTrack == nullptr || out.returnTrack == nullptr)
        return shape;

    // What every track and the main track are written through; without it no device has a place.
    const juce::String devices { "DeviceChain/DeviceChain/Devices" };
    // setValue would skip a missing NextPointeeId in silence, so its absence is refused here. A
    // missing MainTrack is accepted, since fillMain can leave it out with a note.
    if (child (out.liveSet, "NextPointeeId") == nullptr || path (out.midiTrack.get(), devices) == nullptr
        || path (out.audioTrack.get(), devices) == nullptr || path (out.returnTrack.get(), devices) == nullptr
        || (child (out.liveSet, "MainTrack") != nullptr && path (child (out.liveSet, "MainTrack"), devices) == nullptr))
        return shape;
    return {};
}
} // namespace vesk::zanjara::exporter
