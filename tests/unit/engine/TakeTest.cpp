/*
 * Records takes from a ruler product, whose output is a known function of the transport sample,
 * and compares the WAV files with that function and with what the engine played. The fixture
 * drives the engine by hand: block() stands for the audio device and timerCallback() for the timer
 * tick that reports a finished take. Tests follow takeState, which goes from 0 (no take) to 1
 * (armed) to 2 (recording) and back to 0. Status texts gather in said, so the order of arming,
 * playing, stopping and ticking decides what last() returns.
 */
#include "support/WavFile.h"
#include "support/TempFolder.h"
#include "engine/Engine.h"
#include "support/RulerProduct.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace vesk::zanjara;
using vesk::test::RulerMaker;
using vesk::test::rulerValue;
using vesk::test::readWav;
using vesk::test::TestPortHub;

namespace
{
constexpr double kRate = 48000.0;
// A bar is 187.5 blocks long, so every second bar line falls inside a block and takes have to
// start and end in mid-block.
constexpr int kBlock = 512;
constexpr int64_t kQuarter = 24000;   // samples per quarter note at 120 BPM and 48 kHz
constexpr int64_t kBar = 4 * kQuarter;
const juce::String kMain = "MAIN OUT (THE WHOLE MIX).wav";

// Every test gets a HOME of its own: takes land in its Music folder and nowhere else.
struct TakeTest : ::testing::Test
{
    void SetUp() override
    {
        if (const char* h = std::getenv ("HOME"))
            oldHome = h;
        home = vesk::test::uniqueTempFolder ("vesk-take-home");
        // HOME is changed before the engine exists and before the folder is asked for, so both see
        // the temporary one.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        // A fatal failure in SetUp keeps the test body from running, so nothing is recorded
        // outside the temporary home.
        ASSERT_TRUE (Engine::takesFolder().isAChildOf (home));

        engine = std::make_unique<Engine> (maker, hub);
        engine->onStatus = [this] (const juce::String& text) { said.add (text); };
        engine->prepareFor (kRate);
    }

    void TearDown() override
    {
        // The engine goes first because its destructor closes a running take and reports it
        // through onStatus. That callback writes to said, which is declared after engine and would
        // already be gone if this were left to the members' own destruction. The take files must
        // also be closed before their folder is deleted.
        engine.reset();
        setenv ("HOME", oldHome.c_str(), 1);
        home.deleteRecursively();
    }

    juce::String addField (const juce::String& product, const juce::String& kind, bool ret = false)
    {
        const auto uid = rig::newUid();
        juce::ValueTree f (rig::FIELD);
        f.setProperty (rig::uid, uid, nullptr);
        f.setProperty (rig::product, product, nullptr);
        f.setProperty (rig::format, "VST3", nullptr);
        f.setProperty (rig::kind, kind, nullptr);
        f.setProperty (rig::on, true, nullptr);
        f.setProperty (rig::level, 1.0, nullptr);
        if (ret)
            f.setProperty (rig::ret, true, nullptr);
        engine->rigTree.getChildWithName (rig::FIELDS).appendChild (f, nullptr);
        return uid;
    }

    void addGate (const juce::String& src, const juce::String& dst)
    {
        juce::ValueTree g (rig::GATE);
        g.setProperty (rig::uid, rig::newUid(), nullptr);
        g.setProperty (rig::kind, "audio", nullptr);
        g.setProperty (rig::src, src, nullptr);
        g.setProperty (rig::dst, dst, nullptr);
        g.setProperty (rig::on, true, nullptr);
        g.setProperty (rig::amount, 1.0, nullptr);
        engine->rigTree.getChildWithName (rig::GATES).appendChild (g, nullptr);
    }

    // One ruler into the main out.
    void rulerRig (const juce::String& product = "VESK RULER")
    {
        // The ruler plays its value on the left channel and the negated value on the right, so a
        // swapped or doubled channel shows up in the comparisons.
        addGate ("field:" + addField (product, "INSTRUMENT"), "out:1");
        engine->sync();
        ASSERT_EQ (engine->fieldNodes.size(), 1u);
    }

    void play (double from)
    {
        // The position is in quarter notes: 6.0 is sample 144000. Both values are requests, taken
        // up when a block is processed.
        engine->clock.locateRequest = from;
        engine->clock.playRequest = 1;
    }

    // Processes one block; the output of playing blocks is kept by transport sample.
    void block()
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        buffer.clear();
        juce::MidiBuffer midi;
        engine->processBlock (buffer, midi);
        // Read after processBlock, so it describes the block just rendered.
        const auto& b = engine->clock.block;
        if (! b.playing)
            return;
        // Output is stored at its place on the transport, not appended. Playing from quarter 6
        // writes at index 144000 and leaves zeros before it, so one index serves for the output,
        // the ruler and the bar lines.
        const auto end = (size_t) (b.samplePos + kBlock);
        if (outL.size() < end)
        {
            outL.resize (end);
            outR.resize (end);
        }
        for (int i = 0; i < kBlock; ++i)
        {
            outL[(size_t) b.samplePos + (size_t) i] = buffer.getSample (0, i);
            outR[(size_t) b.samplePos + (size_t) i] = buffer.getSample (1, i);
        }
    }

    template <typename Until>
    bool runUntil (Until until, int most = 20000)
    {
        // The condition is tested before each block, so nothing is processed if it already holds.
        // The default limit of 20000 blocks is about 213 seconds of audio, which turns a take that
        // never ends into a failure instead of a hang.
        for (int i = 0; i < most; ++i)
        {
            if (until())
                return true;
            block();
        }
        return until();
    }

    // Asks the take to stop once the transport has passed `quarter`, then runs until it ends.
    void stopAfter (double quarter)
    {
        // Waiting for state 2 matters as well as the position: a stop is only asked for once the
        // take is recording, and the end then falls on the next bar line.
        ASSERT_TRUE (runUntil ([&] { return engine->takeState == 2 && engine->clock.position.load() > quarter; }));
        ASSERT_TRUE (engine->stopTakeAtBar());
        ASSERT_TRUE (runUntil ([&] { return engine->takeState == 0; }));
        block();
    }

    juce::String last() const { return said.isEmpty() ? juce::String() : said[said.size() - 1]; }

    juce::File folderNamed (const juce::String& name) { return Engine::takesFolder().getChildFile (name); }

    std::string oldHome;
    juce::File home;
    RulerMaker maker;
    TestPortHub hub;
    std::unique_ptr<Engine> engine;
    juce::StringArray said;
    std::vector<float> outL, outR;
};

// One way of starting a take, with positions in quarters. The take should cover startQuarter up
// to, but not including, endQuarter. Starting at 6.0, the next bar line is quarter 8; the stop is
// asked for after 8.5, so the take ends at 12.
struct StartCase
{
    const char* what;
    double from;
    bool armWhilePlaying;
    double stopAfterQuarter;
    int64_t startQuarter, endQuarter;
};

class TakeStarts : public TakeTest, public ::testing::WithParamInterface<StartCase>
{
};
} // namespace

TEST_P (TakeStarts, WholeBarsFromTheBarLineHoldingWhatWasPlayed)
{
    const auto c = GetParam();
    rulerRig();
    const auto folder = folderNamed ("T");

    if (c.armWhilePlaying)
    {
        play (c.from);
        // The transport has to be moving before the take is armed, because the prompt differs: a
        // running transport announces the next bar, a stopped one asks for play.
        block();
        engine->armTake (folder);
        EXPECT_EQ (last(), "REC  |  ARMED  |  THE TAKE STARTS ON THE NEXT BAR  |  ESC CANCELS");
    }
    else
    {
        engine->armTake (folder);
        EXPECT_EQ (last(), "REC  |  ARMED  |  PRESS PLAY: THE TAKE STARTS ON BAR 1  |  ESC CANCELS");
        play (c.from);
    }
    // Still only armed in both branches, as no block has been processed since arming.
    EXPECT_EQ (engine->takeState.load(), 1);
    stopAfter (c.stopAfterQuarter);

    const int64_t start = c.startQuarter * kQuarter;
    const int64_t length = (c.endQuarter - c.startQuarter) * kQuarter;
    EXPECT_EQ (engine->takeSamples.load(), length);
    EXPECT_TRUE (engine->takeFinished.load());

    // The audio side only raises takeFinished; this tick clears it, reports the take and sets
    // lastTake.
    engine->timerCallback();
    EXPECT_FALSE (engine->takeFinished.load());
    EXPECT_EQ (last(), "TAKE  |  1.0 BARS  |  T  |  IN MY TAKES (THE RIG MENU)");
    EXPECT_EQ (engine->lastTake, folder);

    const auto strip = readWav (folder.getChildFile ("01 RULER.wav"));
    const auto mix = readWav (folder.getChildFile (kMain));
    for (const auto* w : { &strip, &mix })
    {
        ASSERT_TRUE (w->ok);
        EXPECT_EQ (w->channels, 2);
        EXPECT_EQ (w->bits, 24);
        EXPECT_EQ (w->rate, kRate);
        ASSERT_EQ (w->data.getNumSamples(), length);
    }
    // Guards the indexing below: outL and outR are read up to start + length - 1.
    ASSERT_GE ((int64_t) outL.size(), start + length);
    // Mismatches are counted, so a broken take gives one failure and not up to 96000 of them.
    int wrong = 0;
    for (int j = 0; j < (int) length; ++j)
    {
        const float v = rulerValue (start + j);
        // The right channel holds the negated ruler, hence the plus sign. The tolerance of 1e-6 is
        // about eight steps of a 24-bit sample (2^-23, roughly 1.2e-7), which leaves room for
        // rounding.
        wrong += std::abs (strip.data.getSample (0, j) - v) > 1e-6f || std::abs (strip.data.getSample (1, j) + v) > 1e-6f;
        wrong += std::abs (mix.data.getSample (0, j) - outL[(size_t) (start + j)]) > 1e-6f
                 || std::abs (mix.data.getSample (1, j) - outR[(size_t) (start + j)]) > 1e-6f;
    }
    EXPECT_EQ (wrong, 0);
    // The loop compares the mix only with what the engine played; this ties that output to the
    // ruler itself.
    EXPECT_NEAR (mix.data.getSample (0, 0), rulerValue (start), 1e-6f);
}

// The last case locates exactly to sample 96000, so the first playing block begins on a bar line
// and the take must start there and not a bar later.
INSTANTIATE_TEST_SUITE_P (Takes, TakeStarts,
                          ::testing::Values (StartCase { "FromZero", 0.0, false, 1.0, 0, 4 },
                                             StartCase { "FromSix", 6.0, false, 8.5, 8, 12 },
                                             StartCase { "PlayingAtNineAndAHalf", 9.5, true, 13.0, 12, 16 },
                                             StartCase { "BlockOnTheBarLine", 4.0, false, 5.0, 4, 8 }),
                          [] (const auto& info) { return std::string (info.param.what); });

TEST_F (TakeTest, StoppingTheTransportEndsTheTakeAndTheNextTickReportsIt)
{
    rulerRig();
    const auto folder = folderNamed ("LONG");
    engine->armTake (folder);
    play (0.0);

    // 96 seconds are 9000 blocks; the take thread is given time to keep up, as a device would.
    for (int i = 0; i < 9000; ++i)
    {
        block();
        // Every 256 blocks, or 131072 samples, the loop waits until no file is more than 200000
        // samples behind. The backlog so stays near 331072 at most, while the stalled-thread test
        // below shows a writer keeping more than 400000. The wait gives up after 5000 sleeps of a
        // millisecond.
        if (i % 256 == 255)
            for (int wait = 0; wait < 5000; ++wait)
            {
                bool behind = false;
                for (const auto& f : engine->takeFiles)
                    behind = behind || f->written.load() < engine->takeSamples.load() - 200000;
                if (! behind)
                    break;
                juce::Thread::sleep (1);
            }
    }
    engine->clock.playRequest = 0;
    // The stop request needs a block to take effect. That block is not playing and adds nothing to
    // the take, which stays at 9000 * 512 = 4608000 samples.
    block();
    EXPECT_EQ (engine->takeState.load(), 0);
    EXPECT_EQ (engine->takeSamples.load(), 96 * (int64_t) kRate);
    // Ending the take on the audio side says nothing yet; the report waits for the tick.
    EXPECT_FALSE (last().startsWith ("TAKE"));

    engine->timerCallback();
    EXPECT_EQ (last(), "TAKE  |  48.0 BARS  |  LONG  |  IN MY TAKES (THE RIG MENU)");
    const auto strip = readWav (folder.getChildFile ("01 RULER.wav"));
    ASSERT_EQ (strip.data.getNumSamples(), 96 * (int) kRate);
    // The indices are the start, both sides of 2^19 and the last sample, so a slip anywhere in the
    // long file would shift the later ones.
    for (int j : { 0, 1, 524287, 524288, 4607999 })
        EXPECT_NEAR (strip.data.getSample (0, j), rulerValue (j), 1e-6f) << j;
    EXPECT_EQ (readWav (folder.getChildFile (kMain)).data.getNumSamples(), 96 * (int) kRate);
}

TEST_F (TakeTest, FieldsGetNumberedFilesInRigOrderAndMidiToolsNone)
{
    engine->rigTree.setProperty (rig::name, "Night/Shift", nullptr);
    const auto ruler = addField ("VESK RULER", "INSTRUMENT");
    // The MIDI field gets a node, which is why three are expected above the folder checks, but it
    // has no file and uses up no number: the gain after it is 02.
    addField ("VESK SHIFTER", "MIDI");
    const auto ret = addField ("VESK GAIN", "EFFECT", true);
    addGate ("field:" + ruler, "out:1");
    addGate ("field:" + ret, "out:1");
    engine->sync();
    ASSERT_EQ (engine->fieldNodes.size(), 3u);

    EXPECT_EQ (Engine::takesFolder(), home.getChildFile ("Music/Quarnwick/VESK ZANJARA/Takes"));
    // juce::Time counts months from 0, so this is 31 January. The slash in the rig's name is not
    // legal in a file name and disappears.
    const auto folder = engine->takeFolder (juce::Time (2025, 0, 31, 14, 5, 9, 0, true));
    EXPECT_EQ (folder, Engine::takesFolder().getChildFile ("NIGHTSHIFT 2025-01-31 14.05.09"));

    engine->armTake (folder);
    EXPECT_EQ (engine->currentTake, folder);
    // The files exist as soon as the take is armed, before anything plays. They are sorted because
    // a folder search promises no order.
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
        names.add (f.getFileName());
    names.sort (false);
    EXPECT_EQ (names.joinIntoString ("|"), "01 RULER.wav|02 GAIN (RETURN).wav|" + kMain);

    engine->cancelTake();
    EXPECT_EQ (last(), "REC  |  CANCELLED");
    EXPECT_EQ (engine->takeState.load(), 0);
    EXPECT_FALSE (folder.exists());
    EXPECT_EQ (engine->lastTake, juce::File());
}

TEST_F (TakeTest, ASecondTakeInTheSameSecondGetsItsOwnFolderAndCancelSparesTheFirst)
{
    rulerRig();
    const auto folder = folderNamed ("RIG 2025-01-31 14.05.09");
    engine->armTake (folder);
    play (0.0);
    stopAfter (1.0);
    engine->timerCallback();
    EXPECT_EQ (engine->lastTake, folder);
    const auto firstSize = folder.getChildFile (kMain).getSize();
    // 44 bytes is the size of a plain PCM WAV header, so a larger file holds audio too.
    ASSERT_GT (firstSize, 44);

    engine->armTake (folder);   // the same name: the clock has not moved on a second
    const auto second = engine->currentTake;
    EXPECT_EQ (second, folderNamed ("RIG 2025-01-31 14.05.09 (2)"));
    EXPECT_TRUE (second.getChildFile (kMain).existsAsFile());

    // The cancel must delete the folder armTake really made, currentTake, and not the one it was
    // asked for, which holds the first take.
    engine->cancelTake();
    EXPECT_EQ (last(), "REC  |  CANCELLED");
    EXPECT_FALSE (second.exists());
    EXPECT_EQ (folder.getChildFile (kMain).getSize(), firstSize);
    EXPECT_TRUE (folder.getChildFile ("01 RULER.wav").existsAsFile());
    EXPECT_EQ (engine->lastTake, folder);

    // Once recording, a cancel does nothing.
    engine->armTake (folderNamed ("THIRD"));
    // No play() is needed here: the transport has been running since the first take, so the armed
    // take starts at the next bar line.
    ASSERT_TRUE (runUntil ([&] { return engine->takeState == 2; }));
    const int texts = said.size();
    engine->cancelTake();
    EXPECT_EQ (engine->takeState.load(), 2);
    EXPECT_EQ (said.size(), texts);
    EXPECT_TRUE (folderNamed ("THIRD").getChildFile (kMain).existsAsFile());
}

// Only the rig's name is cut to a legal length: the time stays whole, so takes of different
// minutes never share a folder, and a second take in the same second is numbered after it.
TEST_F (TakeTest, ALongRigNameIsCutButItsTakeFoldersKeepTheirTime)
{
    rulerRig();
    const juce::Time at (2025, 0, 31, 14, 5, 9, 0, true);
    const juce::Time minuteLater (2025, 0, 31, 14, 6, 9, 0, true);
    // Both names are 300 characters long. The second ends in a dot and a digit because
    // createLegalFileName keeps a short ending after a late dot when it cuts to 128: 126 letters
    // and ".2" remain. Cutting the name with the time attached would keep only ".09", and the two
    // minutes would share a folder.
    for (const auto& name : { juce::String::repeatedString ("a", 300), juce::String::repeatedString ("b", 295) + " v1.2" })
    {
        SCOPED_TRACE (name.getLastCharacters (8));
        engine->rigTree.setProperty (rig::name, name, nullptr);
        const auto legal = juce::File::createLegalFileName (name.toUpperCase());
        ASSERT_LE (legal.length(), 128);
        const auto folder = engine->takeFolder (at);
        EXPECT_EQ (folder, folderNamed (legal + " 2025-01-31 14.05.09"));
        EXPECT_EQ (engine->takeFolder (minuteLater), folderNamed (legal + " 2025-01-31 14.06.09"));

        // Making the folder by hand stands for an earlier take in the same second, so arming has
        // to move on to "(2)".
        ASSERT_TRUE (folder.createDirectory().wasOk());
        engine->armTake (folder);
        EXPECT_EQ (engine->currentTake, folderNamed (legal + " 2025-01-31 14.05.09 (2)"));
        EXPECT_TRUE (engine->currentTake.getChildFile (kMain).existsAsFile());
        engine->cancelTake();
        EXPECT_TRUE (folder.deleteRecursively());
    }
}

TEST_F (TakeTest, FilesThatWouldNotOpenAreReportedAndNoTakeIsClaimed)
{
    rulerRig();
    // The takes folder is a file: no take folder can be made in it.
    ASSERT_TRUE (Engine::takesFolder().getParentDirectory().createDirectory().wasOk());
    // The parent has to exist first, or the blocking file itself could not be written.
    ASSERT_TRUE (Engine::takesFolder().replaceWithText ("in the way"));

    engine->armTake (folderNamed ("NOWHERE"));
    // The two files are the ruler's strip and the main out. Arming still succeeds, and the take
    // runs its full bar with nowhere to write.
    EXPECT_EQ (last(), "REC  |  ARMED  |  2 FILES WOULD NOT OPEN  |  PRESS PLAY: THE TAKE STARTS ON BAR 1  |  ESC CANCELS");
    play (0.0);
    stopAfter (1.0);
    engine->timerCallback();
    EXPECT_EQ (last(), "TAKE  |  1.0 BARS  |  NOWHERE  |  2 FILES WOULD NOT OPEN  |  NOTHING WAS WRITTEN");
    // Stays empty although the take ran to its end, because nothing was written.
    EXPECT_EQ (engine->lastTake, juce::File());
}

TEST_F (TakeTest, SamplesLostToAFullBufferAreReportedAndTheRestIsKept)
{
    rulerRig();
    engine->armTake (folderNamed ("SLOW DISK"));

    // Stalls the take thread, as a disk that does not keep up would.
    struct Stall : juce::TimeSliceClient
    {
        int useTimeSlice() override
        {
            entered = true;
            // The limit of 20 seconds frees the take thread even if the test never signals.
            go.wait (20000);
            return 10;
        }
        // Manual reset: once signalled it stays so, and any later slice passes straight through.
        juce::WaitableEvent go { true };
        std::atomic<bool> entered { false };
    } stall;
    engine->takeThread.addTimeSliceClient (&stall);
    // Playing must wait until the take thread is really held inside the stall, or it could go on
    // emptying the buffers.
    for (int i = 0; i < 2000 && ! stall.entered; ++i)
        juce::Thread::sleep (1);
    ASSERT_TRUE (stall.entered.load());

    play (0.0);
    for (int i = 0; i < 1100; ++i)   // 563200 samples: more than a writer's buffer holds
        block();
    // The signal comes before the removal, which has to wait for a slice in progress. The removal
    // in turn must come before stall goes out of scope.
    stall.go.signal();
    engine->takeThread.removeTimeSliceClient (&stall);
    engine->clock.playRequest = 0;
    block();
    engine->timerCallback();

    // The bars count what the transport played, not what reached the disk: 563200 / 96000 = 5.87,
    // shown as 5.9.
    EXPECT_EQ (last(), "TAKE  |  5.9 BARS  |  SLOW DISK  |  2 FILES MISSING SAMPLES  |  IN MY TAKES (THE RIG MENU)");
    const auto strip = readWav (folderNamed ("SLOW DISK").getChildFile ("01 RULER.wav"));
    ASSERT_GT (strip.data.getNumSamples(), 400000);
    ASSERT_LT (strip.data.getNumSamples(), 563200);
    // The last kept sample still matches its own index, so what was kept runs on from the start
    // without a gap and the loss is at the end.
    for (int j : { 0, 1000, strip.data.getNumSamples() - 1 })
        EXPECT_NEAR (strip.data.getSample (0, j), rulerValue (j), 1e-6f) << j;
}

TEST_F (TakeTest, NonFiniteSamplesAreWrittenAsZero)
{
    rulerRig ("VESK NAN RULER");
    const auto folder = folderNamed ("NAN");
    engine->armTake (folder);
    play (0.0);
    stopAfter (1.0);
    engine->timerCallback();

    for (const auto& name : { juce::String ("01 NAN RULER.wav"), kMain })
    {
        const auto w = readWav (folder.getChildFile (name));
        ASSERT_EQ (w.data.getNumSamples(), kBar) << name;
        int wrong = 0;
        for (int j = 0; j < (int) kBar; ++j)
        {
            // Each 250th sample is expected as zero on both channels, 384 of them in the bar,
            // while the samples between keep their ruler values. The take starts at transport
            // sample 0, so j is also the ruler's position.
            const float v = j % 250 == 0 ? 0.0f : rulerValue (j);
            wrong += std::abs (w.data.getSample (0, j) - v) > 1e-6f || std::abs (w.data.getSample (1, j) + v) > 1e-6f;
        }
        EXPECT_EQ (wrong, 0) << name;
    }
}

TEST_F (TakeTest, DestroyingTheEngineWhileRecordingClosesAndReportsTheTake)
{
    rulerRig();
    const auto folder = folderNamed ("CUT SHORT");
    engine->armTake (folder);
    play (0.0);
    for (int i = 0; i < 100; ++i)
        block();
    ASSERT_EQ (engine->takeState.load(), 2);
    const auto samples = engine->takeSamples.load();
    EXPECT_EQ (samples, 100 * kBlock);

    // The destructor ends and reports the take by itself, with no tick. 51200 samples are 0.53
    // bars, so the take is kept although it is no whole bar.
    engine.reset();
    EXPECT_EQ (last(), "TAKE  |  0.5 BARS  |  CUT SHORT  |  IN MY TAKES (THE RIG MENU)");
    EXPECT_EQ (readWav (folder.getChildFile ("01 RULER.wav")).data.getNumSamples(), samples);
    EXPECT_EQ (readWav (folder.getChildFile (kMain)).data.getNumSamples(), samples);
}

// The audio thread runs on its own while takes are armed, cancelled and closed under it.
TEST_F (TakeTest, TakesOpenAndCloseSafelyWhileAnotherThreadProcesses)
{
    rulerRig();
    play (0.0);
    block();

    // At most 20 times real time: an unpaced thread ran far past a bar line while this one waited
    // to be scheduled, and a take then outgrew its writer's buffer and lost samples.
    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        // One block lasts 512 / 48000 s, about 10.7 ms, so at 20 times real time a block is due
        // every 0.53 ms and a bar takes 0.1 s.
        const auto pace = std::chrono::duration<double> (kBlock / kRate / 20.0);
        const auto started = std::chrono::steady_clock::now();
        for (int64_t blocks = 1; running; ++blocks)
        {
            buffer.clear();
            engine->processBlock (buffer, midi);
            // Each wake-up is counted from the start, not from the last block, so delays do not
            // add up; a late thread catches up with blocks that do not sleep.
            std::this_thread::sleep_until (started + std::chrono::duration_cast<std::chrono::steady_clock::duration> (pace * (double) blocks));
        }
    });

    auto waitFor = [] (auto until)
    {
        for (int i = 0; i < 5000 && ! until(); ++i)
            juce::Thread::sleep (1);
        return until();
    };

    juce::Array<juce::File> kept;
    for (int round = 0; round < 30; ++round)
    {
        const auto folder = folderNamed ("ROUND " + juce::String (round));
        engine->armTake (folder);
        if (round % 3 == 2)
        {
            engine->cancelTake();   // races the start of the take: either wins
            // State 0 means the cancel won and the folder must be gone. Otherwise the take had
            // already started, the cancel did nothing, and the round goes on like any other.
            if (engine->takeState == 0)
            {
                EXPECT_FALSE (folder.exists());
                continue;
            }
        }
        ASSERT_TRUE (waitFor ([&] { return engine->takeState == 2; }));
        EXPECT_TRUE (engine->stopTakeAtBar());
        // Waiting for the flag, and then ticking, completes this take before the next round arms
        // another.
        ASSERT_TRUE (waitFor ([&] { return engine->takeFinished.load(); }));
        engine->timerCallback();
        kept.add (folder);
    }
    running = false;
    // The thread uses the engine, so it has to be joined before TearDown destroys it.
    audio.join();

    // Only every third round can be cancelled, so at least 20 of the 30 takes are left to check.
    ASSERT_FALSE (kept.isEmpty());
    for (const auto& folder : kept)
    {
        const auto strip = readWav (folder.getChildFile ("01 RULER.wav"));
        const auto mix = readWav (folder.getChildFile (kMain));
        EXPECT_GT (strip.data.getNumSamples(), 0) << folder.getFileName();
        // Whatever the timing between the threads, a take stopped at a bar holds whole bars, and
        // both its files have the same length.
        EXPECT_EQ (strip.data.getNumSamples() % kBar, 0) << folder.getFileName();
        EXPECT_EQ (mix.data.getNumSamples(), strip.data.getNumSamples()) << folder.getFileName();
    }
}
