#include "Engine.h"
#include "FieldNode.h"
#include <cmath>

namespace vesk::zanjara
{
namespace
{
constexpr int kTakeBufferSamples = 524288;
constexpr size_t kTakeStreamBuffer = 32768;
constexpr double kOnTheLine = 0.000000001;

// Stands between a ThreadedWriter and the WAV writer, on the take thread. It takes the floats
// as they are (a float format to JUCE), so a NaN or an infinity becomes 0 before the 24-bit
// conversion, whose float-to-int cast is undefined for them; and it counts what reached the file.
class TakeSink : public juce::AudioFormatWriter
{
public:
    TakeSink (std::unique_ptr<juce::AudioFormatWriter> wav, std::shared_ptr<Engine::TakeFile> note)
        : juce::AudioFormatWriter (nullptr, "WAV", wav->getSampleRate(), 2, 32),
          inner (std::move (wav)),
          file (std::move (note))
    {
        usesFloatingPointData = true;
    }

    bool write (const int** samples, int numSamples) override
    {
        auto** channels = reinterpret_cast<const float**> (samples);
        for (int done = 0; done < numSamples;)
        {
            const int m = juce::jmin (numSamples - done, scratch.getNumSamples());
            for (int c = 0; c < 2; ++c)
            {
                auto* out = scratch.getWritePointer (c);
                const float* in = channels[c] + done;
                for (int i = 0; i < m; ++i)
                    out[i] = std::isfinite (in[i]) ? in[i] : 0.0f;
            }
            if (inner->writeFromAudioSampleBuffer (scratch, 0, m))
                file->written.fetch_add (m);
            else
                file->failed.store (true);
            done += m;
        }
        return true;
    }

    bool flush() override { return inner->flush(); }

private:
    std::unique_ptr<juce::AudioFormatWriter> inner;
    std::shared_ptr<Engine::TakeFile> file;
    juce::AudioBuffer<float> scratch { 2, 4096 };
};

std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> openTakeFile (const std::shared_ptr<Engine::TakeFile>& note,
                                                                       double rate, juce::TimeSliceThread& thread)
{
    // A file stream appends to what is there: a file that will not go would be corrupted.
    if (note->file.exists() && ! note->file.deleteFile())
        return nullptr;
    if (note->file.exists())
        return nullptr;

    auto stream = std::make_unique<juce::FileOutputStream> (note->file, kTakeStreamBuffer);
    if (! stream->openedOk())
        return nullptr;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2u, 24, {}, 0));
    if (writer == nullptr)
        return nullptr;
    stream.release();   // the writer owns it now

    return std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (new TakeSink (std::move (writer), note),
                                                                      thread, kTakeBufferSamples);
}

juce::String countOf (int n, const juce::String& what)
{
    return juce::String (n) + (n == 1 ? " FILE " : " FILES ") + what;
}
} // namespace

juce::File Engine::takesFolder()
{
    return rig::programFolder (juce::File::userMusicDirectory).getChildFile ("Takes");
}

juce::File Engine::takeFolder (juce::Time when) const
{
    return rig::childFile (takesFolder(), rigTree[rig::name].toString().toUpperCase().trim(),
                           " " + when.formatted ("%Y-%m-%d %H.%M.%S"));
}

void Engine::armTake (const juce::File& asked)
{
    if (takeState.load() != 0)
        return;
    finishTake();

    // Two takes armed within one second are named alike: the later one never writes into the
    // earlier one's folder, and cancelling it can only remove what it made itself.
    auto folder = asked.getFullPathName().isNotEmpty() ? asked : takeFolder (juce::Time::getCurrentTime());
    // The number follows the whole name: made legal again, a long one would lose its time.
    const auto base = folder.getFullPathName();
    for (int n = 2; folder.exists(); ++n)
        folder = juce::File (base + " (" + juce::String (n) + ")");
    takeFolderMade = ! folder.exists() && folder.createDirectory().wasOk() && folder.isDirectory();
    currentTake = folder;

    if (! takeThread.isThreadRunning())
        takeThread.startThread();

    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    auto add = [&] (const juce::String& name, const juce::String& uid, FieldNode* node)
    {
        auto note = std::make_shared<TakeFile>();
        note->file = rig::childFile (folder, name + ".wav");
        note->uid = uid;
        if (node != nullptr)
            note->node = graph.getNodeForId (fieldNodes.at (uid).node);
        auto writer = openTakeFile (note, rate, takeThread);
        note->writer = writer.get();
        takeFiles.push_back (note);
        return writer;
    };

    int number = 1;
    for (const auto& f : rigTree.getChildWithName (rig::FIELDS))
    {
        if (! f.hasType (rig::FIELD))
            continue;
        const auto uid = f[rig::uid].toString();
        auto* node = fieldNode (uid);
        if (node == nullptr || node->getTotalNumOutputChannels() <= 0)
            continue;

        const auto name = juce::String (number++).paddedLeft ('0', 2) + " " + rig::shortName (f[rig::product].toString())
                          + ((bool) f.getProperty (rig::ret, false) ? " (RETURN)" : "");
        if (auto writer = add (name, uid, node))
        {
            // The window before the writer: the tap uses a writer only with a window to read.
            if (node->takeWindow != &takeWindow)
                node->takeWindow = &takeWindow;
            node->take.store (writer.get());
            takeWriters.push_back (std::move (writer));
        }
    }

    masterWriter = add ("MAIN OUT (THE WHOLE MIX)", {}, nullptr);
    masterTap.store (masterWriter.get());

    takeSamples.store (0);
    masterDropped.store (0);
    int idle = 0;
    takeState.compare_exchange_strong (idle, 1);

    if (onStatus)
    {
        int missing = 0;
        for (const auto& note : takeFiles)
            missing += note->writer == nullptr ? 1 : 0;
        onStatus (juce::String ("REC  |  ARMED  |  ") + (missing > 0 ? countOf (missing, "WOULD NOT OPEN") + "  |  " : juce::String())
                  + (clock.playing.load() ? "THE TAKE STARTS ON THE NEXT BAR  |  ESC CANCELS"
                                          : "PRESS PLAY: THE TAKE STARTS ON BAR 1  |  ESC CANCELS"));
    }
}

bool Engine::stopTakeAtBar() noexcept
{
    int recording = 2;
    return takeState.compare_exchange_strong (recording, 3);
}

void Engine::cancelTake()
{
    // The audio thread may start the take at this very moment: only an armed take is cancelled.
    int armed = 1;
    if (! takeState.compare_exchange_strong (armed, 0))
        return;

    std::vector<juce::File> made;
    for (const auto& note : takeFiles)
        if (note->writer != nullptr)
            made.push_back (note->file);
    const auto folder = currentTake;
    const bool folderMade = takeFolderMade;

    finishTake();

    for (const auto& file : made)
        file.deleteFile();
    if (folderMade && folder.isDirectory()
        && folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*") == 0)
        folder.deleteRecursively();

    if (onStatus)
        onStatus ("REC  |  CANCELLED");
}

void Engine::finishTake()
{
    // The flag of a take that ended can land after the next take was armed: that one is not
    // closed until it ends itself.
    takeFinished.store (false);
    if (takeState.load() != 0)
        return;
    if (takeWriters.empty() && masterWriter == nullptr && takeFiles.empty())
        return;

    // The state is idle, so no block from now on writes into the take. A block still inside its
    // window (the one that ended the take) finishes its writes first, then the writers are taken
    // away; a block that loaded one before the swap must leave too before they are freed. An
    // engine processed on this very thread is never inside a window here. Should the audio thread
    // hang for seconds, the writers are left alive rather than freed under it.
    auto waitForTheBlock = [this]
    {
        // The block counter moves after the master tap, so a new count means that block has left.
        const int seen = blockCount.load();
        for (int waited = 0; takeBusy.load() && blockCount.load() == seen; ++waited)
        {
            if (waited >= 2000)
                return false;
            juce::Thread::sleep (1);
        }
        return true;
    };
    bool released = waitForTheBlock();

    for (const auto& entry : fieldNodes)
        if (auto* node = fieldNode (entry.first))
            node->take.store (nullptr);
    for (const auto& note : takeFiles)
        if (note->node != nullptr)
            if (auto* node = dynamic_cast<FieldNode*> (note->node->getProcessor()))
                node->take.store (nullptr);
    masterTap.store (nullptr);
    released = waitForTheBlock() && released;

    const auto samples = takeSamples.load();
    if (released)
    {
        while (! takeWriters.empty())
            takeWriters.pop_back();
        masterWriter.reset();
    }
    else
    {
        for (auto& writer : takeWriters)
            writer.release();
        takeWriters.clear();
        masterWriter.release();
    }

    int opened = 0, missing = 0, short_ = 0;
    for (const auto& note : takeFiles)
    {
        if (note->writer == nullptr)
        {
            ++missing;
            continue;
        }
        ++opened;
        // A field whose node left the rig during the take holds less, and rightly so.
        const bool stayed = note->uid.isEmpty()
                            || (fieldNodes.count (note->uid) > 0 && note->node != nullptr
                                && graph.getNodeForId (fieldNodes.at (note->uid).node) == note->node.get());
        if (note->failed.load() || (stayed && note->written.load() < samples)
            || (note->uid.isEmpty() && masterDropped.load() > 0))
            ++short_;
    }
    takeFiles.clear();

    if (samples <= 0)
        return;

    const double bars = clock.tempo.load() * ((double) samples / juce::jmax (sampleRate, 1.0)) / 60.0 / 4.0;
    juce::String text = "TAKE  |  " + juce::String (bars, 1) + " BARS  |  " + currentTake.getFileName();
    if (missing > 0)
        text << "  |  " << countOf (missing, "WOULD NOT OPEN");
    if (short_ > 0)
        text << "  |  " << countOf (short_, "MISSING SAMPLES");

    if (opened == 0)
    {
        text << "  |  NOTHING WAS WRITTEN";
    }
    else
    {
        lastTake = currentTake;
        text << "  |  IN MY TAKES (THE RIG MENU)";
    }
    if (onStatus)
        onStatus (text);
}

// Audio thread.
void Engine::takeWindowForBlock (int n) noexcept
{
    takeBusy.store (true);
    takeWindow = TakeWindow();

    const auto& b = clock.block;
    const double perQuarter = b.rate * 60.0 / juce::jmax (b.bpm, 1.0);
    const double barLine = 4.0 * std::ceil (b.ppq / 4.0 - kOnTheLine);
    const bool fromZero = b.started && b.ppq <= kOnTheLine;
    auto barOffset = [&] (int& offset)
    {
        if (barLine >= b.ppqEnd)
            return false;
        offset = juce::jlimit (0, n, (int) std::round ((barLine - b.ppq) * perQuarter));
        return true;
    };

    // The message thread may cancel, stop at the bar or end the take meanwhile: every move is
    // an exchange from the state this block was planned for, planned again when it changed.
    int state = takeState.load();
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        if (state == 1)
        {
            int start = 0;
            if (! b.playing || (! fromZero && ! barOffset (start)))
                return;
            if (takeState.compare_exchange_strong (state, 2))
            {
                takeWindow = { start, n };
                return;
            }
            continue;
        }

        if (state != 2 && state != 3)
            return;

        if (! b.playing || b.stopped)
        {
            if (takeState.compare_exchange_strong (state, 0))
            {
                takeFinished.store (true);
                return;
            }
            continue;
        }

        if (state == 3)
        {
            int stop = 0;
            const bool hasStop = fromZero || barOffset (stop);
            // A stop on the very first sample of a take that holds nothing yet waits a bar.
            if (hasStop && (takeSamples.load() > 0 || stop > 0))
            {
                if (takeState.compare_exchange_strong (state, 0))
                {
                    takeWindow = { 0, stop };
                    takeFinished.store (true);
                    return;
                }
                continue;
            }
        }

        takeWindow = { 0, n };
        return;
    }
}

// Audio thread.
void Engine::masterTakeTap (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int start = takeWindow.start;
    const int end = juce::jmin (takeWindow.end, buffer.getNumSamples());
    if (start >= 0 && end > start)
    {
        const int channels = buffer.getNumChannels();
        auto* writer = masterTap.load();
        if (writer != nullptr && channels > 0)
        {
            const float* runs[2] = { buffer.getReadPointer (0, start), buffer.getReadPointer (juce::jmin (channels, 2) - 1, start) };
            if (! writer->write (runs, end - start))
                masterDropped.fetch_add (end - start);
        }
        takeSamples.fetch_add (end - start);
    }
    takeBusy.store (false);
}
} // namespace vesk::zanjara
