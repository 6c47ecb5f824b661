/*
 * Builds a small blank Live set as XML, stores it gzipped in a made-up application folder and
 * reads set files back for checking. FakeLive points the export's environment variable at a
 * temporary folder for its lifetime, and install puts sets inside it. The XML helpers append to a
 * parent element and share one running pointee number, passed by reference, so that the ids they
 * hand out don't repeat across tracks.
 */
#include "TempFolder.h"
#include "FakeLive.h"
#include "export/ZanjaraExport.h"
#include <cstdlib>

namespace vesk::test
{
namespace
{
juce::XmlElement* add (juce::XmlElement* parent, const char* tag) { return parent->createNewChildElement (tag); }

// Returns the new element, so a caller can go on to hang children on it.
juce::XmlElement* value (juce::XmlElement* parent, const char* tag, const juce::String& v)
{
    auto* e = add (parent, tag);
    e->setAttribute ("Value", v);
    return e;
}

// Takes the next number and moves the caller's counter on, which keeps automation ids unique
// across the whole set.
juce::XmlElement* target (juce::XmlElement* parent, int& pointee)
{
    auto* e = add (parent, "AutomationTarget");
    e->setAttribute ("Id", pointee++);
    value (e, "LockEnvelope", "0");
    return e;
}

void routing (juce::XmlElement* chain, const char* tag, const char* to, const char* upper, const char* lower)
{
    auto* r = add (chain, tag);
    value (r, "Target", to);
    value (r, "UpperDisplayString", upper);
    value (r, "LowerDisplayString", lower);
}

// Uses up four pointee numbers, for send, speaker, pan and volume, and a fifth when there is a
// tempo.
void mixer (juce::XmlElement* chain, int& pointee, bool tempo)
{
    auto* m = add (chain, "Mixer");
    value (m, "LomId", "0");
    auto* sends = add (m, "Sends");
    auto* holder = add (sends, "TrackSendHolder");
    holder->setAttribute ("Id", 0);
    auto* send = add (holder, "Send");
    value (send, "LomId", "0");
    value (send, "Manual", "1");
    target (send, pointee);
    value (holder, "Active", "true");
    auto* speaker = add (m, "Speaker");
    value (speaker, "Manual", "true");
    target (speaker, pointee);
    value (m, "SoloSink", "false");
    auto* pan = add (m, "Pan");
    value (pan, "Manual", "0");
    target (pan, pointee);
    auto* volume = add (m, "Volume");
    value (volume, "Manual", "0.5");
    target (volume, pointee);
    if (tempo)
    {
        auto* t = add (m, "Tempo");
        value (t, "Manual", "120");
        // Replaces the id just handed out. With every part present the counter has reached 34
        // here, and the tempo gets 77 instead, so the largest id is not simply the last in a run.
        target (t, pointee)->setAttribute ("Id", kLargestPointee);
    }
}

// A slot is an outer ClipSlot with an inner one of the same name, and the clip sits in the inner
// one's Value. Code that searches by tag has to tell the two levels apart.
void clipSlots (juce::XmlElement* sequencer, int slots)
{
    auto* list = add (sequencer, "ClipSlotList");
    for (int i = 0; i < slots; ++i)
    {
        auto* outer = add (list, "ClipSlot");
        outer->setAttribute ("Id", i);
        value (outer, "LomId", "0");
        auto* inner = add (outer, "ClipSlot");
        add (add (inner, "Value"), "MidiClip")->setAttribute ("Id", 0);
    }
}

// Gives the track content in many places: an envelope, clips in slots and in both arranger lists,
// and a device. It takes five pointee numbers, so the first track has 10 to 13 in its mixer and 14
// on its device.
void track (juce::XmlElement* tracks, const char* tag, int id, const char* name, int& pointee)
{
    auto* t = add (tracks, tag);
    t->setAttribute ("Id", id);
    value (t, "LomId", "0");
    auto* n = add (t, "Name");
    value (n, "EffectiveName", name);
    value (n, "UserName", "");
    value (n, "Annotation", "");
    // The envelope points at 3, below the 10 where numbering starts, so it matches no automation
    // target in this set.
    auto* envelope = add (add (add (t, "AutomationEnvelopes"), "Envelopes"), "AutomationEnvelope");
    envelope->setAttribute ("Id", 0);
    value (add (envelope, "EnvelopeTarget"), "PointeeId", "3");   // a pointee element without an Id

    auto* chain = add (t, "DeviceChain");
    routing (chain, "AudioInputRouting", "AudioIn/External/S0", "Ext. In", "1/2");
    routing (chain, "MidiInputRouting", "MidiIn/External.All/-1", "Ext: All Ins", "");
    routing (chain, "AudioOutputRouting", "AudioOut/Main", "Main", "");
    mixer (chain, pointee, false);

    auto* main = add (chain, "MainSequencer");
    clipSlots (main, 2);
    value (main, "MonitoringEnum", "1");
    add (add (add (main, "Sample"), "ArrangerAutomation"), "Events")->createNewChildElement ("AudioClip")->setAttribute ("Id", 0);
    add (add (add (main, "ClipTimeable"), "ArrangerAutomation"), "Events")->createNewChildElement ("MidiClip")->setAttribute ("Id", 0);
    clipSlots (add (chain, "FreezeSequencer"), 1);

    auto* device = add (add (add (chain, "DeviceChain"), "Devices"), "OldDevice");
    device->setAttribute ("Id", 0);
    add (device, "Pointee")->setAttribute ("Id", pointee++);
}
} // namespace

// The root lives on the stack and owns everything added below it, so the plain pointers here need
// no delete.
juce::String blankSetXml (const BlankSetShape& shape)
{
    juce::XmlElement root ("Ableton");
    root.setAttribute ("MajorVersion", "5");
    root.setAttribute ("Creator", "VESK HOST tests");
    auto* set = add (&root, "LiveSet");
    // Without the flag the element is still there and lacks only its Value, which is a different
    // case from a missing element.
    auto* next = add (set, "NextPointeeId");
    if (shape.nextPointeeValue)
        next->setAttribute ("Value", shape.nextPointee);
    value (set, "OverwriteProtectionNumber", "3076");

    int pointee = 10;
    auto* tracks = add (set, "Tracks");
    if (shape.midiTrack)
        track (tracks, "MidiTrack", 8, "1-MIDI", pointee);
    if (shape.audioTrack)
        track (tracks, "AudioTrack", 9, "2-Audio", pointee);
    if (shape.returnTrack)
        track (tracks, "ReturnTrack", 2, "A-Return", pointee);
    // One flag governs both MIDI tracks. This one comes after the return track, so tracks of one
    // kind are not side by side and the ids run 8, 9, 2, 10.
    if (shape.midiTrack)
        track (tracks, "MidiTrack", 10, "3-MIDI", pointee);

    if (shape.mainTrack)
    {
        auto* mainTrack = add (set, "MainTrack");
        auto* chain = add (mainTrack, "DeviceChain");
        mixer (chain, pointee, true);
        add (add (chain, "DeviceChain"), "Devices");
    }

    if (shape.sendsPre)
    {
        auto* sendsPre = add (set, "SendsPre");
        auto* pre = add (sendsPre, "SendPreBool");
        pre->setAttribute ("Id", 0);
        pre->setAttribute ("Value", "false");
    }

    auto* kept = add (set, "Transport");
    value (kept, "LoopOn", "false");
    value (kept, "LoopLength", "16");

    juce::XmlElement::TextFormat format;
    format.newLineChars = "\r\n";
    return root.toString (format);
}

// The old value is copied before setenv replaces it. hadValue keeps a variable that was set but
// empty apart from one that was not set.
FakeLive::FakeLive()
{
    if (const char* v = std::getenv (vesk::zanjara::exporter::kApplicationsVariable))
    {
        hadValue = true;
        oldValue = v;
    }
    applications = vesk::test::uniqueTempFolder ("vesk-applications");
    ::setenv (vesk::zanjara::exporter::kApplicationsVariable, applications.getFullPathName().toRawUTF8(), 1);
}

// Puts the variable back exactly as found, removing it if it was absent. It belongs to the whole
// process, so objects whose lives overlap must end in reverse order.
FakeLive::~FakeLive()
{
    if (hadValue)
        ::setenv (vesk::zanjara::exporter::kApplicationsVariable, oldValue.c_str(), 1);
    else
        ::unsetenv (vesk::zanjara::exporter::kApplicationsVariable);
    applications.deleteRecursively();
}

juce::File FakeLive::setIn (const juce::File& app)
{
    return app.getChildFile ("Contents/App-Resources/Builtin/Templates/DefaultLiveSet.als");
}

juce::File FakeLive::install (const juce::String& appName, const juce::String& xml)
{
    const auto file = setIn (applications.getChildFile (appName));
    file.getParentDirectory().createDirectory();
    // JUCE's file stream writes on from the end of an existing file, so a second install would
    // otherwise append to the first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // Asks for the gzip format rather than JUCE's default zlib one. It is declared after the file
    // stream, so it is destroyed while that stream is still open.
    juce::GZIPCompressorOutputStream gzip (out, 9, juce::GZIPCompressorOutputStream::windowBitsGZIP);
    // Written as UTF-8 without a byte order mark; the null line ending leaves the text's own line
    // breaks as they are.
    gzip.writeText (xml, false, false, nullptr);
    // For this stream a flush also finishes the compressed data, so nothing may be written after
    // it.
    gzip.flush();
    return file;
}

juce::String gunzip (const juce::File& file)
{
    juce::FileInputStream raw (file);
    if (! raw.openedOk())
        return {};
    // The false leaves ownership with the local stream, which outlives this reader.
    juce::GZIPDecompressorInputStream gzip (&raw, false, juce::GZIPDecompressorInputStream::gzipFormat);
    juce::MemoryOutputStream text;
    text.writeFromInputStream (gzip, -1);
    return text.toUTF8();
}

// Gives null when the text doesn't parse, which includes the empty text of a file that could not
// be opened.
std::unique_ptr<juce::XmlElement> readSet (const juce::File& file)
{
    return juce::parseXML (gunzip (file));
}
} // namespace vesk::test
