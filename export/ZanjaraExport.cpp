/*
 * Turns the engine's rig into an Ableton Live set by filling the blank set that ships inside the
 * installed app. The rig tree is first flattened into strips and wires held in a shared Work, and
 * the later steps build tracks, MIDI routing and the main track from those. A missing Live, an
 * unreadable blank set or a set that can't be written ends the export with an error. After that,
 * stems, take and text file are extras whose failures are noted while the export still counts as
 * done.
 */
#include "ZanjaraExport.h"
#include "ExportWork.h"
#include "engine/SafeFile.h"
#include "host/ZanjaraCatalog.h"
#include <cstdlib>

namespace vesk::zanjara::exporter
{
namespace
{
// Keeps a reference, so the catalog must outlive it; toAbleton makes one on the stack for the
// length of a single export.
class CatalogUnits : public AudioUnits
{
public:
    explicit CatalogUnits (Catalog& c) : catalog (c) {}

    bool find (const juce::String& product, juce::PluginDescription& out) override
    {
        return catalog.description (product, "AudioUnit", out);
    }

    // Makes a real instance just to read its state and drops it on return. When none can be made,
    // the state block is left untouched.
    bool freshState (const juce::PluginDescription& unit, double sampleRate, juce::MemoryBlock& state) override
    {
        juce::String error;
        auto instance = catalog.make (Catalog::infoFor (unit), sampleRate, 512, error);
        if (instance == nullptr)
            return false;
        instance->getStateInformation (state);
        return true;
    }

private:
    Catalog& catalog;
};

// Written beside the old set and moved over it only when whole: a failed export leaves the
// old set as it was.
bool writeSet (const juce::XmlElement& document, const juce::File& target)
{
    // A Live set is gzip-compressed XML. The window bits choose a gzip header, where the
    // compressor's default would write a zlib one.
    return writeReplacingStream (target, [&document] (juce::OutputStream& out)
    {
        juce::GZIPCompressorOutputStream gzip (out, 9, juce::GZIPCompressorOutputStream::windowBitsGZIP);
        juce::XmlElement::TextFormat format;
        format.lineWrapLength = 100000;
        format.newLineChars = "\r\n";
        document.writeTo (gzip, format);
        // Ends the gzip data, so nothing may be written to it afterwards. Done here so that the
        // last bytes are out before the safe writer decides whether the file is whole.
        gzip.flush();
    });
}

void readRig (Work& work)
{
    auto& engine = work.engine;
    auto& notes = work.result.notes;

    // A tree without this child gives an invalid ValueTree, which has no children, so the loop
    // does nothing.
    for (const auto& f : engine.rigTree.getChildWithName (rig::FIELDS))
    {
        Strip s;
        s.uid = f[rig::uid].toString();
        s.product = f[rig::product].toString();
        s.kind = f[rig::kind].toString();
        s.ret = f.getProperty (rig::ret, false);
        s.on = f.getProperty (rig::on, true);
        s.mute = f.getProperty (rig::mute, false);
        s.solo = f.getProperty (rig::solo, false);
        s.level = (float) (double) f.getProperty (rig::level, 1.0);
        s.pan = (float) (double) f.getProperty (rig::pan, 0.0);
        // Taken before the push, so the size is the index the new strip will get: 0 for the first.
        // Swapping the two lines would put each index one too high.
        work.stripIndex[s.uid] = work.strips.size();
        work.strips.push_back (s);
    }

    for (const auto& g : engine.rigTree.getChildWithName (rig::GATES))
    {
        Wire w;
        w.src = g[rig::src].toString();
        w.dst = g[rig::dst].toString();
        const auto ends = engine.describe (w.src, w.dst);
        // Checked before the wire is sorted into a list, so that grouping and MIDI routing never
        // see a loop.
        if ((bool) g.getProperty (rig::loop, false))
        {
            notes.add ("LOOP " + ends + ": Live has no loops between tracks, so it is left out (a return sending to itself comes close)");
            continue;
        }
        // Unlike a strip, which counts as on at full level when the properties are missing, a wire
        // without them is off with amount 0.
        w.amount = (float) (double) g.getProperty (rig::amount, 0.0);
        w.on = g.getProperty (rig::on, false);
        const auto kind = g[rig::kind].toString();
        if (kind == rig::kAudio)
        {
            work.audio.push_back (w);
            // A side chain gets a note but also stays in the audio list, so the grouping still
            // sees it.
            if (rig::parse (w.dst).kind == rig::End::sideChain)
                notes.add ("SIDE CHAIN " + ends + ": set it in Live (the device's side chain input)");
            continue;
        }
        // Takes every kind that isn't audio; only the plain MIDI kind is asked for a shape to
        // note.
        work.midi.push_back (w);
        if (kind == rig::kMidi)
            if (const auto shape = engine.describeShape (g[rig::uid].toString()); shape.isNotEmpty())
                notes.add ("MIDI " + ends + ":" + shape + "  (Live's MIDI routing has no shape: use a MIDI effect in Live for this)");
    }
}
} // namespace

Result toAbleton (Engine& engine, Catalog& catalog, const juce::File& folder, const Options& options)
{
    CatalogUnits units (catalog);
    return toAbleton (engine, catalog, units, folder, options);
}

Result toAbleton (Engine& engine, Maker& maker, AudioUnits& units, const juce::File& folder, const Options& options)
{
    Result result;
    const auto applications = applicationsFolder();
    const auto blankSet = findBlankSet (applications);
    if (blankSet == juce::File())
    {
        const auto* named = std::getenv (kApplicationsVariable);
        result.error = "ABLETON LIVE WASN'T FOUND IN "
                       + (named != nullptr && *named != 0 ? applications.getFullPathName() : juce::String ("/APPLICATIONS"));
        return result;
    }

    // Work holds on to this Result, so what the helpers add to work.result is what the caller gets
    // back.
    Work work (engine, maker, units, options, result);
    if (const auto error = readBlankSet (blankSet, work.set); error.isNotEmpty())
    {
        result.error = error;
        return result;
    }

    auto* next = child (work.set.liveSet, "NextPointeeId");
    // New ids must not clash with any in the blank set, so the higher candidate wins: with a
    // stored next id of 500 and 612 as the highest in use, it starts at 613. Counted before the
    // tracks are deleted, so their ids aren't used again either.
    work.pointee = juce::jmax (next->getStringAttribute ("Value", "0").getIntValue(), maxPointee (*work.set.document) + 1);
    work.set.tracks->deleteAllChildElements();

    // Before anything reads the rig tree: both readRig and the copy the stems are rendered from
    // see it as it stands after this.
    engine.captureStates();
    readRig (work);
    work.layout = group (work.strips, work.audio);
    addTracks (work);
    routeMidi (work);
    fillMain (work);
    noteLeftOut (work);

    auto setName = engine.rigTree[rig::name].toString().toUpperCase().trim();
    if (setName.isEmpty())
        setName = "HOST";

    // The result isn't looked at here, since a folder that can't be made shows as a failed write
    // of the set just below.
    folder.createDirectory();
    result.als = rig::childFile (folder, setName + ".als");
    if (! writeSet (*work.set.document, result.als))
    {
        result.error = "COULDN'T WRITE " + result.als.getFullPathName();
        return result;
    }

    result.stemBars = options.bars >= 1 ? writeStems (work, folder) : 0;
    copyLastTake (work, folder);
    writeAbout (work, folder, result.stemBars);
    // Means that the set was written. Stems, take or text file may still be listed in
    // result.unwritten.
    result.ok = true;
    return result;
}
} // namespace vesk::zanjara::exporter
