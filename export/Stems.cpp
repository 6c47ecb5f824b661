/*
 * Renders the rig offline, through a second engine, into one WAV per strip plus the whole mix,
 * then copies the last take and writes a text file about the export. Sample rate, tempo and bar
 * count fix one length that all the buffers share, which is why the files line up. A file that
 * fails doesn't stop the rest: its name and reason go into the shared result, and the text file,
 * written last, lists the notes gathered there.
 */
#include "ExportWork.h"
#include "engine/NoPorts.h"
#include "engine/SafeFile.h"
#include "engine/FieldNode.h"
#include <cmath>

namespace vesk::zanjara::exporter
{
namespace
{
// The stems are held in memory (a 2-channel float buffer per stem and the mix): no more bars
// are rendered than this many seconds hold.
constexpr double kLongestStemsSeconds = 600.0;

// Both the render length and the BPM printed in the text file come from here, so the two can't
// disagree. A rig without a tempo counts as 120.
double rigTempo (const juce::ValueTree& rigTree)
{
    // As the engine plays it: a tempo that is no number or out of range would make no length.
    return Clock::clampTempo (rigTree.getProperty (rig::tempo, 120.0));
}

// Written beside the old stem and moved over it only when whole.
bool writeStem (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    // True only when the samples were written, the flush went through and the stream reports no
    // failure. The lambda's locals are gone when it returns, so the temporary file is closed
    // before it is moved.
    return writeReplacing (file, [&] (const juce::File& temporary)
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary, 32768);
        if (! stream->openedOk())
            return false;
        // The writer takes over the stream only if it is made. On null the unique_ptr still owns
        // the stream and deletes it, so release() must wait until after the check.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, 2, 24, {}, 0));
        if (writer == nullptr)
            return false;
        auto* raw = stream.release();   // the writer owns it now
        return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()) && writer->flush() && ! raw->getStatus().failed();
    });
}

// Records a failure without ending the export: the name goes where a caller can look for it, the
// reason into the notes.
void cannotWrite (Work& work, const juce::String& name, const juce::String& why)
{
    work.result.unwritten.add (name);
    work.result.notes.add (name + ": " + why);
}

// Each file through the safe writer: JUCE's folder copy takes a file cut short by a full disk
// for a whole one.
bool copyFolder (const juce::File& from, const juce::File& to)
{
    // Stops at the first item that can't be copied whole and returns false, also from deep inside
    // a subfolder. Items copied by then stay where they are.
    if (! to.createDirectory().wasOk())
        return false;
    for (const auto& item : from.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
    {
        const auto copy = rig::childFile (to, item.getFileName());
        // Two things must hold for a file: the safe writer succeeds, and the bytes copied equal
        // the source's length. The second catches a source that can't be opened or is read short,
        // which the writer's own result wouldn't tell.
        bool whole = false;
        if (item.isDirectory())
            whole = copyFolder (item, copy);
        else if (! writeReplacingStream (copy, [&item, &whole] (juce::OutputStream& out)
                 {
                     juce::FileInputStream in (item);
                     whole = in.openedOk() && out.writeFromInputStream (in, -1) == in.getTotalLength();
                 }))
            whole = false;
        if (! whole)
            return false;
    }
    return true;
}
} // namespace

// Returns the bars rendered, which may be fewer than asked for, or 0 when no file was written.
// Expects at least 1 bar in the options; the caller checks that.
int writeStems (Work& work, const juce::File& folder)
{
    const double rate = std::isfinite (work.options.sampleRate) ? juce::jlimit (8000.0, 384000.0, work.options.sampleRate) : 48000.0;
    const double tempo = rigTempo (work.engine.rigTree);
    // A bar of four beats lasts 240 / tempo seconds. At 120 BPM that is 2 seconds, so 600 seconds
    // hold 300 bars; a request for 400 gives 300 and a note. At least one bar is let through at a
    // very slow tempo.
    const int bars = juce::jmin (work.options.bars, juce::jmax (1, (int) std::floor (kLongestStemsSeconds * tempo / 240.0)));
    if (bars < work.options.bars)
        work.result.notes.add ("STEMS: " + juce::String (bars) + " of the " + juce::String (work.options.bars)
                               + " bars asked for: stems are at most 10 minutes long");

    // Made before the render, so that a folder that can't be made costs no render.
    const auto stemsFolder = folder.getChildFile ("STEMS");
    if (! stemsFolder.createDirectory().wasOk() || ! stemsFolder.isDirectory())
    {
        cannotWrite (work, "STEMS", "the folder could not be made in " + folder.getFullPathName() + ", so no stems were written");
        return 0;
    }

    // 8 bars at 120 BPM last 16 seconds, which is 768000 samples at 48000 Hz. Rounded up, so a
    // fraction of a sample at the end isn't cut off.
    const int length = (int) std::ceil ((double) bars * 4.0 * 60.0 / tempo * rate);

    NoPorts hub;
    auto engine = std::make_unique<Engine> (work.maker, hub);
    engine->prepareFor (rate);
    // A copy, because a ValueTree is a shared handle: without it both engines would work on the
    // same tree.
    engine->loadRigTree (work.engine.rigTree.createCopy(), "EXPORT");
    engine->prepareFor (rate);

    // The nodes keep pointers to these buffers while the blocks run. A std::map doesn't move its
    // elements when others are added, so earlier pointers stay good; a vector that grows would
    // break them.
    std::map<juce::String, juce::AudioBuffer<float>> stems;
    for (const auto& s : work.strips)
    {
        // MIDI tools have no sound to record. A uid that comes up again is skipped, since it would
        // name the same node and buffer.
        auto* node = engine->fieldNode (s.uid);
        if (node == nullptr || s.kind == rig::kMidiTool || stems.count (s.uid) > 0)
            continue;
        auto& buffer = stems[s.uid];
        buffer.setSize (2, length);
        buffer.clear();
        node->bounce = &buffer;
        node->bouncePos = 0;
    }

    juce::AudioBuffer<float> mix (2, length);
    mix.clear();
    // Both requests are stored before the first processBlock, so the render begins at the start of
    // the song and not wherever a clock happens to stand.
    engine->clock.locateRequest.store (0.0);
    engine->clock.playRequest.store (1);

    constexpr int block = 512;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < length; pos += block)
    {
        buffer.clear();
        engine->processBlock (buffer, midi);
        // The engine is given full blocks to the end, and the surplus of the last one is dropped.
        // 16 seconds at 44100 Hz are 705600 samples: 1378 blocks and then 64 samples of one more.
        const int n = juce::jmin (block, length - pos);
        for (int c = 0; c < 2; ++c)
            mix.copyFrom (c, pos, buffer, c, 0, n);
    }

    // The map is declared after the engine and so is destroyed before it. Clearing the pointers
    // here keeps a node from holding the address of a buffer that is gone.
    for (const auto& s : work.strips)
        if (auto* node = engine->fieldNode (s.uid))
            node->bounce = nullptr;

    int counter = 1, stemsWritten = 0;
    std::set<juce::String> written;
    // Goes through the strips again and not through the map, which is sorted by uid, so the file
    // numbers follow the rig's order. The number also keeps two strips of the same product from
    // sharing a file name.
    for (const auto& s : work.strips)
    {
        const auto stem = stems.find (s.uid);
        if (stem == stems.end() || ! written.insert (s.uid).second)
            continue;
        auto name = juce::String (counter).paddedLeft ('0', 2) + " " + rig::shortName (s.product);
        if (s.ret)
            name << " (RETURN)";
        const auto file = rig::childFile (stemsFolder, name + ".wav");
        if (writeStem (file, stem->second, rate))
            ++stemsWritten;
        else
            cannotWrite (work, "STEMS/" + file.getFileName(), "could not be written");
        // Counts on after a failed write too: if the second of three fails, the others are still
        // 01 and 03.
        ++counter;
    }
    const auto mixFile = rig::childFile (stemsFolder, "MAIN OUT (THE WHOLE MIX).wav");
    if (writeStem (mixFile, mix, rate))
        ++stemsWritten;
    else
        cannotWrite (work, "STEMS/" + mixFile.getFileName(), "could not be written");

    engine.reset();
    if (stemsWritten == 0)
        return 0;
    work.result.stems = stemsFolder;
    return bars;
}

// A rig with no take is normal and leaves no note.
void copyLastTake (Work& work, const juce::File& folder)
{
    const auto take = work.engine.lastTake;
    if (take == juce::File() || ! take.isDirectory())
        return;
    const auto copy = rig::childFile (folder, "TAKE " + take.getFileName());
    if (copyFolder (take, copy))
        work.result.notes.add ("THE LAST TAKE (REC) IS IN " + copy.getFileName()
                               + ": a WAV per strip and the whole mix, whole bars from a bar line");
    else
        cannotWrite (work, copy.getFileName(), "the last take could not be copied whole into " + folder.getFullPathName());
}

// Must run last, once result.als is set and the other steps have added their notes. If this file
// itself fails, that can be told only through the result.
void writeAbout (Work& work, const juce::File& folder, int bars)
{
    // The name of the set as it was written: a long rig name is shortened on the way.
    const auto setName = work.result.als.getFileNameWithoutExtension();
    juce::String text;
    text << "VESK HOST  -  " << setName << "  -  exported " << juce::Time::getCurrentTime().toString (true, true, true, false) << "\n"
         << "\n"
         << setName << ".als opens in Ableton Live with every VESK product on its track, with its sound.\n";
    if (bars >= 1 && ! work.result.unwritten.isEmpty())
        text << "Some stems could not be written: the notes below name them.\n";
    if (bars >= 1)
        text << "STEMS: " << bars << " bars from bar 1 at " << juce::String (rigTempo (work.engine.rigTree), 1)
             << " BPM, one WAV per strip, the returns and the master. They line up in any DAW.\n";
    text << "\n"
         << "What Live has no place for, to set by hand:\n";
    for (const auto& note : work.result.notes)
        text << "  " << note << "\n";
    if (work.result.notes.isEmpty())
        text << "  nothing: it went over as it is.\n";

    // JUCE's replaceWithText would move an empty file into place when the disk is full.
    const auto about = folder.getChildFile ("ABOUT THIS EXPORT.txt");
    if (! writeReplacingStream (about, [&text] (juce::OutputStream& out) { out.writeText (text, false, false, "\r\n"); }))
        cannotWrite (work, about.getFileName(), "could not be written in " + folder.getFullPathName());
}
} // namespace vesk::zanjara::exporter
