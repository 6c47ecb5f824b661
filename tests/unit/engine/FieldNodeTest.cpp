/*
 * Drives a FieldNode around a fake product, block by block, and compares what comes out with
 * values worked out by hand. Strip owns the node and feeds it input computed from a running sample
 * clock, so expectations can be written in absolute time across block borders. Tests change the
 * node's public settings between blocks, then look at the audio, the MIDI left over, the product's
 * own counters and the node's ramp state. Take records through a real threaded writer into memory;
 * the node only borrows it, so a test detaches it before finishing the take.
 */
#include "engine/FieldNode.h"
#include "support/TestDoubles.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>

using vesk::test::TestMaker;
using vesk::test::TestProduct;
using vesk::zanjara::FieldNode;
using vesk::zanjara::TakeWindow;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int fade = 960;   // 20 ms at 48 kHz

using Input = std::function<float (int channel, int64_t t)>;

// A constant 1 turns the output into a plot of the gain applied to it.
float ones (int, int64_t) { return 1.0f; }
// Each sample carries its own time: t = 0 gives 1, t = 99 gives 100, negated on channel 1. A
// delay, a gap or swapped channels therefore show up in the value itself, and real input is never
// 0, so it can't be confused with silence.
float counting (int channel, int64_t t) { return (float) (t + 1) * (channel == 1 ? -1.0f : 1.0f); }

std::unique_ptr<TestProduct> makeProduct (const juce::String& kind)
{
    auto info = TestMaker::info ("VESK " + kind, kind);
    info.kind = kind;   // the test product picks its buses and its sound by this
    return std::make_unique<TestProduct> (info);
}

void monoBuses (TestProduct& p)
{
    // An instrument has no input bus to set.
    if (p.getBusCount (true) > 0)
        ASSERT_TRUE (p.setChannelLayoutOfBus (true, 0, juce::AudioChannelSet::mono()));
    ASSERT_TRUE (p.setChannelLayoutOfBus (false, 0, juce::AudioChannelSet::mono()));
}

/** A field node around a test product, prepared at 48 kHz / 512, fed block by block. */
struct Strip
{
    // The order matters. The product's buses are shaped before the node is built, since the node
    // takes its own layout from them. The switch and the delay are set before prepareToPlay, so
    // the node starts in that state instead of fading into it.
    explicit Strip (const juce::String& kind, bool startOn = true, std::function<void (TestProduct&)> shape = {},
                    int delay = 0)
    {
        auto p = makeProduct (kind);
        if (shape)
            shape (*p);
        // Kept as a plain pointer because the node takes ownership on the next line; it is valid
        // as long as the node is.
        product = p.get();
        node = std::make_unique<FieldNode> (std::move (p));
        node->on = startOn;
        node->delaySamples = delay;
        node->prepareToPlay (rate, block);
    }

    int ins() const { return node->getTotalNumInputChannels(); }
    int outs() const { return node->getTotalNumOutputChannels(); }

    // The returned reference is to the strip's one buffer, so the next run overwrites it: check or
    // copy a block before running another. Afterwards t is the time just past the block, which is
    // why tests write s.t - block + i for sample i. The midi member then holds what the node left
    // in it.
    const juce::AudioBuffer<float>& run (const Input& input = ones, juce::MidiBuffer events = {}, int n = block)
    {
        // Processing is in place, so the buffer needs room for whichever side has more channels,
        // such as 4 in and 2 out with a side chain.
        buffer.setSize (juce::jmax (ins(), outs()), n);
        buffer.clear();
        for (int c = 0; c < ins(); ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, input (c, t + i));
        midi = std::move (events);
        node->processBlock (buffer, midi);
        t += n;
        return buffer;
    }

    TestProduct* product = nullptr;
    std::unique_ptr<FieldNode> node;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int64_t t = 0;
};

juce::MidiBuffer noteOn (int note)
{
    juce::MidiBuffer m;
    m.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    return m;
}

/** Keeps what a ThreadedWriter hands on, as floats, so a test can read the take back. */
class CaptureWriter : public juce::AudioFormatWriter
{
public:
    using Channels = std::vector<std::vector<float>>;

    explicit CaptureWriter (std::shared_ptr<Channels> into)
        : juce::AudioFormatWriter (nullptr, "capture", rate, 2, 32), got (std::move (into))
    {
        // Makes JUCE hand over the float samples as they are instead of converting them to
        // integers first.
        usesFloatingPointData = true;
        got->assign (2, {});
    }

    bool write (const int** samples, int n) override
    {
        for (size_t c = 0; c < 2; ++c)
        {
            // The interface is typed for integers, but with the floating-point flag set these
            // pointers really lead to floats.
            const auto* f = reinterpret_cast<const float*> (samples[c]);
            (*got)[c].insert ((*got)[c].end(), f, f + n);
        }
        return true;
    }

    // Shared with the Take, because the threaded writer owns this object and deletes it before the
    // test reads the samples.
    std::shared_ptr<Channels> got;
};

/** A real threaded take writer over a capture; finish() flushes it as the take code's destruction does. */
struct Take
{
    Take()
    {
        thread.startThread();
        // The queue holds 65536 samples per channel. The longest take here is 3 × 512 = 1536, so a
        // slow background thread can't make it drop any.
        writer = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (new CaptureWriter (got), thread, 1 << 16);
    }

    ~Take() { finish(); }

    const CaptureWriter::Channels& finish()
    {
        // Destroying the writer flushes what is still queued, so it comes before stopping the
        // thread. A second call, from the destructor, finds no writer and a stopped thread and
        // does nothing. The node must no longer hold the writer's pointer by now.
        writer.reset();
        thread.stopThread (1000);
        return *got;
    }

    std::shared_ptr<CaptureWriter::Channels> got { std::make_shared<CaptureWriter::Channels> (2) };
    juce::TimeSliceThread thread { "take test" };
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> writer;
};

// True only for exactly one controller 123 with value 0 on each of channels 1 to 16, in that
// order, all at sample `at`. Other messages are skipped. A missing channel leaves the count below
// 16, and a repeated one breaks the order, so both give false.
bool isAllNotesOffBurst (const juce::MidiBuffer& midi, int at)
{
    int channel = 0;
    for (const auto meta : midi)
    {
        const auto m = meta.getMessage();
        if (! m.isController() || m.getControllerNumber() != 123)
            continue;
        if (meta.samplePosition != at || m.getControllerValue() != 0 || m.getChannel() != channel + 1)
            return false;
        ++channel;
    }
    return channel == 16;
}

int countAllNotesOff (const juce::MidiBuffer& midi)
{
    int count = 0;
    for (const auto meta : midi)
        count += meta.getMessage().isAllNotesOff() ? 1 : 0;
    return count;
}
} // namespace

// However the product splits its channels, the node shows at most one bus each way, as wide as the
// product's total. The side-chain case has 2 + 2 inputs, which appear as a single bus of 4.
TEST (FieldNode, BusesMirrorTheProductsTotalsWithSideChainsEnabled)
{
    struct Case
    {
        const char* kind;
        bool sideOff;
        int ins, outs, inBuses, outBuses;
    };
    const Case cases[] = {
        { "INSTRUMENT", false, 0, 2, 0, 1 },
        { "EFFECT", false, 2, 2, 1, 1 },
        { "SIDECHAIN", true, 4, 2, 1, 1 },
        { "MIDI", false, 0, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        Strip s (c.kind, true, [&] (TestProduct& p)
        {
            if (c.sideOff)
            {
                // Switched off first, so the product starts with 2 inputs. The 4 expected below
                // can then only come from the node enabling the bus.
                ASSERT_TRUE (p.getBus (true, 1)->enable (false));
                ASSERT_EQ (p.getTotalNumInputChannels(), 2);
            }
        });
        EXPECT_EQ (s.ins(), c.ins);
        EXPECT_EQ (s.outs(), c.outs);
        EXPECT_EQ (s.node->getBusCount (true), c.inBuses);
        EXPECT_EQ (s.node->getBusCount (false), c.outBuses);
        if (c.inBuses > 0)
            EXPECT_EQ (s.node->getBus (true, 0)->getName(), "In");
        if (c.outBuses > 0)
            EXPECT_EQ (s.node->getBus (false, 0)->getName(), "Out");
        EXPECT_EQ (s.node->getName(), s.product->getName());
        EXPECT_EQ (s.node->acceptsMidi(), s.product->acceptsMidi());
        EXPECT_EQ (s.node->isMidiEffect(), s.product->isMidiEffect());
        EXPECT_FALSE (s.node->hasEditor());
        EXPECT_EQ (s.product->preparedRate, rate);
        EXPECT_EQ (s.product->preparedBlock, block);
    }

    // The side chain reaches the product: out = main + side.
    Strip side ("SIDECHAIN");
    // Channels 0 to 3 carry 1, 2, 3 and 4, the last two being the side chain, so left must be 4
    // and right 6.
    const auto& out = side.run ([] (int c, int64_t) { return (float) (c + 1); });
    EXPECT_FLOAT_EQ (out.getSample (0, 100), 1.0f + 3.0f);
    EXPECT_FLOAT_EQ (out.getSample (1, 100), 2.0f + 4.0f);
}

// Both a plain text and a parameter go through the node's state and come out in a second product,
// so the node has to pass the product's state on in both directions.
TEST (FieldNode, StateIsTheProducts)
{
    Strip a ("EFFECT");
    a.product->stateText = "KEEP ME";
    a.product->gain->set (0.5f);
    juce::MemoryBlock state;
    a.node->getStateInformation (state);

    Strip b ("EFFECT");
    b.node->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (b.product->stateText, "KEEP ME");
    EXPECT_FLOAT_EQ (b.product->gain->get(), 0.5f);
}

// Asleep, the node doesn't call the product at all. An effect lets its dry input through, an
// instrument gives silence, and both swallow incoming MIDI.
TEST (FieldNode, OffFromTheStartSleepsThenWakesWithACrossfade)
{
    Strip effect ("EFFECT", false);
    EXPECT_TRUE (effect.node->asleep);
    const auto& passed = effect.run (counting, noteOn (60));
    for (int i = 0; i < block; ++i)
    {
        ASSERT_FLOAT_EQ (passed.getSample (0, i), counting (0, i));
        ASSERT_FLOAT_EQ (passed.getSample (1, i), counting (1, i));
    }
    EXPECT_TRUE (effect.midi.isEmpty());
    EXPECT_EQ (effect.product->processCalls, 0);

    Strip instrument ("INSTRUMENT", false);
    // Filled by hand, since run() clears the buffer and an instrument has no inputs to fill it
    // with. The node has to wipe what it was given.
    instrument.buffer.setSize (2, block);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block; ++i)
            instrument.buffer.setSample (c, i, 0.7f);   // whatever the graph left there
    instrument.midi = noteOn (62);
    instrument.node->processBlock (instrument.buffer, instrument.midi);
    EXPECT_EQ (instrument.buffer.getMagnitude (0, block), 0.0f);
    EXPECT_TRUE (instrument.midi.isEmpty());
    EXPECT_EQ (instrument.product->processCalls, 0);

    // Woken with the product's own output at 0, the dry input fades out over 20 ms.
    effect.product->gain->set (0.0f);
    effect.node->on = true;
    std::vector<float> heard;
    for (int b = 0; b < 2; ++b)
    {
        const auto& out = effect.run();
        heard.insert (heard.end(), out.getReadPointer (0), out.getReadPointer (0) + block);
    }
    EXPECT_EQ (effect.product->processCalls, 2);
    // With the product silent, only the dry share is heard: 1 - 1/960 at the first sample, 0.5 at
    // sample 479 and 0 at sample 959.
    for (int i = 0; i < fade; ++i)
        ASSERT_NEAR (heard[(size_t) i], 1.0f - (float) (i + 1) / fade, 1e-4f) << i;
    for (int i = fade; i < 2 * block; ++i)
        ASSERT_EQ (heard[(size_t) i], 0.0f) << i;
    EXPECT_FALSE (effect.node->asleep);
}

// Switching off takes two blocks here: the product keeps playing under the fade, then gets its
// notes off in the block where the fade reaches zero, and only then does the node stop calling it.
TEST (FieldNode, SwitchingAnInstrumentOffFadesSendsNotesOffAndSleeps)
{
    Strip s ("INSTRUMENT");
    // A second product plays the same notes without a node, giving the sound before any fade. It
    // must run one block for each of the strip's, or the two drift out of phase.
    auto reference = makeProduct ("INSTRUMENT");
    reference->setRateAndBufferSizeDetails (rate, block);
    reference->prepareToPlay (rate, block);
    juce::AudioBuffer<float> ref (2, block);
    auto refBlock = [&] (juce::MidiBuffer m)
    {
        ref.clear();
        reference->processBlock (ref, m);
    };

    s.run (ones, noteOn (69));
    refBlock (noteOn (69));
    s.run();
    refBlock ({});
    ASSERT_GT (s.buffer.getMagnitude (0, 0, block), 0.2f);

    s.node->on = false;
    const auto& first = s.run();
    refBlock ({});
    // Notes off this early would cut the sound while the fade is still audible.
    EXPECT_EQ (countAllNotesOff (s.product->lastMidiIn), 0);
    for (int i = 0; i < block; ++i)
        ASSERT_NEAR (first.getSample (0, i), ref.getSample (0, i) * (1.0f - (float) (i + 1) / fade), 1e-5f) << i;
    EXPECT_FALSE (s.node->asleep);

    // The fade ends at sample 960 - 512 - 1 of the second block; the burst sits on its last sample.
    const auto& second = s.run();
    EXPECT_TRUE (isAllNotesOffBurst (s.product->lastMidiIn, block - 1));
    EXPECT_EQ (s.node->onRamp.current, 0.0f);
    EXPECT_TRUE (s.node->asleep);
    // From sample 447 to the end is 65 samples, all exactly zero.
    EXPECT_EQ (second.getMagnitude (0, fade - block - 1, 2 * block - fade + 1), 0.0f);
    EXPECT_TRUE (s.midi.isEmpty());

    const int calls = s.product->processCalls;
    // A note sent to a sleeping instrument is dropped, neither played nor passed on.
    const auto& third = s.run (ones, noteOn (72));
    EXPECT_EQ (s.product->processCalls, calls);
    EXPECT_EQ (third.getMagnitude (0, block), 0.0f);
    EXPECT_TRUE (s.midi.isEmpty());
}

TEST (FieldNode, NeverFallsAsleepWithoutNotesOff)
{
    // Block sizes and fade starts where n × step and the float ramp's own steps disagree
    // about the block in which the fade ends.
    struct Case
    {
        int n;
        float from;   // 0.675: as a fade turned back halfway leaves the ramp
    };
    // In these cases the fade should end exactly on a block's last sample: 960 = 2 × 480 = 1 ×
    // 960, 0.675 × 960 = 648 = 2 × 324, and 0.7 × 960 = 672 = 2 × 336. A rounding crumb then
    // decides whether it ends in that block or the next.
    for (const auto& c : { Case { 480, 1.0f }, Case { 960, 1.0f }, Case { 324, 0.675f }, Case { 336, 0.7f } })
    {
        SCOPED_TRACE (c.n);
        Strip s ("INSTRUMENT");
        s.run (ones, noteOn (60), c.n);
        s.node->on = false;
        s.node->onRamp.current = c.from;
        int calls = s.product->processCalls;
        // The cap of six blocks makes a node that never sleeps fail the assertion below instead of
        // hanging the test.
        for (int b = 0; b < 6 && ! s.node->asleep; ++b)
        {
            s.run (ones, {}, c.n);
            // The product must run in each block up to the one where the node falls asleep;
            // otherwise it could miss the burst.
            ASSERT_EQ (s.product->processCalls, ++calls);
        }
        ASSERT_TRUE (s.node->asleep);
        EXPECT_TRUE (isAllNotesOffBurst (s.product->lastMidiIn, c.n - 1));   // the last block it ran
        s.run (ones, {}, c.n);
        EXPECT_EQ (s.product->processCalls, calls);
    }
}

// The law keeps the centre at 1 and puts √2 on a hard-panned side, following a quarter circle. For
// pan 0.5 the angle is 1.5 × 45° = 67.5°, so left is √2 × cos = 0.5412 and right √2 × sin =
// 1.3066. Values beyond ±1 act like ±1.
TEST (FieldNode, PanLawAndMonoIgnoresPan)
{
    const float r2 = 1.4142135f;
    struct Case
    {
        float pan, left, right;
    };
    const Case cases[] = {
        { 0.0f, 1.0f, 1.0f },
        { -1.0f, r2, 0.0f },
        { 0.5f, 0.5411961f, 1.3065630f },
        { 1.0f, 0.0f, r2 },
        { -7.0f, r2, 0.0f },
        { 3.0f, 0.0f, r2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pan);
        Strip s ("EFFECT");
        s.node->pan = c.pan;
        // The pan is set after preparing, so the gains glide to it. Three blocks let them settle
        // before the last sample is read.
        for (int b = 0; b < 3; ++b)
            s.run();
        EXPECT_NEAR (s.buffer.getSample (0, block - 1), c.left, 1e-5f);
        EXPECT_NEAR (s.buffer.getSample (1, block - 1), c.right, 1e-5f);
        EXPECT_NEAR (s.node->peak.load(), juce::jmax (1.0f, c.left, c.right), 1e-5f);
    }

    Strip mono ("EFFECT", true, monoBuses);
    ASSERT_EQ (mono.outs(), 1);
    mono.node->pan = -1.0f;
    for (int b = 0; b < 3; ++b)
    {
        const auto& out = mono.run (counting);
        // An exact comparison: on a mono field the pan must not touch the samples at all, not even
        // while gliding.
        for (int i = 0; i < block; ++i)
            ASSERT_EQ (out.getSample (0, i), counting (0, mono.t - block + i));
    }
}

TEST (FieldNode, MuteRampsToSilenceAndBackToTheLevel)
{
    Strip s ("EFFECT");
    s.node->level = 0.8f;
    // Prepared again so that the ramp starts at 0.8; without this the first block would glide
    // there from the old level.
    s.node->prepareToPlay (rate, block);
    EXPECT_FLOAT_EQ (s.run().getSample (0, 10), 0.8f);

    auto envelope = [&s]
    {
        std::vector<float> heard;
        for (int b = 0; b < 3; ++b)
        {
            const auto& out = s.run();
            heard.insert (heard.end(), out.getReadPointer (1), out.getReadPointer (1) + block);
        }
        return heard;
    };

    s.node->mute = true;
    const auto down = envelope();
    // The slope is 1/960 per sample whatever the level is, so a quieter field reaches silence
    // sooner. At i = 479 the gain is 0.8 - 0.5 = 0.3.
    for (int i = 0; i < 3 * block; ++i)
        ASSERT_NEAR (down[(size_t) i], juce::jmax (0.0f, 0.8f - (float) (i + 1) / fade), 1e-4f) << i;
    // 20 ms for a full swing: 0.8 takes 768 samples (one more for the float ramp's last crumb).
    for (int i = 769; i < 3 * block; ++i)
        ASSERT_EQ (down[(size_t) i], 0.0f) << i;

    s.node->mute = false;
    const auto up = envelope();
    for (int i = 0; i < 3 * block; ++i)
        ASSERT_NEAR (up[(size_t) i], juce::jmin (0.8f, (float) (i + 1) / fade), 1e-4f) << i;
    EXPECT_FLOAT_EQ (up.back(), 0.8f);
}

// The meter shows what the field plays now, not what leaves the delay. Four blocks are 2048
// samples, far short of the 24000 of delay, so the output is still silent while the peak already
// reads 0.707.
TEST (FieldNode, PeakIsMeasuredBeforeTheLineUpDelay)
{
    Strip s ("EFFECT", true, {}, 24000);
    s.node->pan = -1.0f;
    for (int b = 0; b < 4; ++b)
        s.run ([] (int, int64_t) { return 0.5f; });
    EXPECT_EQ (s.buffer.getMagnitude (0, block), 0.0f);   // still held back
    EXPECT_NEAR (s.node->peak.load(), 0.5f * 1.4142135f, 1e-5f);

    // The node only raises the peak and leaves clearing to the reader. Without this reset the
    // earlier 0.707 would hide the quieter block's 0.354.
    s.node->peak = 0.0f;   // as the mixer reads it
    s.run ([] (int, int64_t) { return 0.25f; });
    EXPECT_NEAR (s.node->peak.load(), 0.25f * 1.4142135f, 1e-5f);
    EXPECT_TRUE (std::isfinite (s.node->cpu.load()));
    EXPECT_GE (s.node->cpu.load(), 0.0f);
}

// On a change the node reads the line at the old and the new delay together and blends them over
// 960 samples, with weights that add up to 1.
TEST (FieldNode, DelayChangeCrossfadesAlongARaisedCosine)
{
    Strip s ("EFFECT");
    for (int b = 0; b < 2; ++b)
    {
        const auto& out = s.run (counting);
        ASSERT_FLOAT_EQ (out.getSample (0, 7), counting (0, s.t - block + 7));
    }

    s.node->delaySamples = 480;
    // Noted before the next run, because that block is the first to see the new delay and the fade
    // counts from its first sample.
    const int64_t changedAt = s.t;
    for (int b = 0; b < 3; ++b)
    {
        const auto& out = s.run (counting);
        if (b == 0)
        {
            EXPECT_EQ (s.node->lineDelay, 480);
            EXPECT_EQ (s.node->linePrevDelay, 0);
            // 960 - 512 = 448 samples of the fade are left for the second block.
            EXPECT_EQ (s.node->fadeLeft, fade - block);
        }
        for (int i = 0; i < block; ++i)
        {
            const int64_t t = s.t - block + i;
            const int64_t j = t - changedAt;
            for (int c = 0; c < 2; ++c)
            {
                const double now = counting (c, t - 480), before = counting (c, t);
                double expected = now;
                if (j < fade)
                {
                    // The weight of the old delay is 1 at j = 0, 0.5 at j = 480 and close to 0 at
                    // j = 959. Halfway, at t = 1504 on the left channel, the old read gives 1505
                    // and the new one 1025, so 1265 is expected.
                    const double a = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (double) (fade - j) / fade);
                    expected = now * (1.0 - a) + before * a;
                }
                ASSERT_NEAR (out.getSample (c, i), expected, 0.01) << "t " << t << " channel " << c;
            }
        }
    }
    EXPECT_EQ (s.node->fadeLeft, 0);
}

TEST (FieldNode, DelayIsClampedToTheLine)
{
    // The line holds block + half a second + 1 samples: the longest delay is 24000 at 48 kHz / 512.
    Strip s ("EFFECT", true, {}, 100000);
    EXPECT_EQ (s.node->line.getNumSamples(), block + 24000 + 1);
    EXPECT_EQ (s.node->lineDelay, 24000);
    // A delay present at preparation is taken over directly, with no fade from 0.
    EXPECT_EQ (s.node->fadeLeft, 0);

    auto impulse = [] (int, int64_t t) { return t == 0 ? 1.0f : 0.0f; };
    int64_t heardAt = -1;
    // 48 blocks are 24576 samples, enough to pass 24000. The impulse should come out in block 46
    // at sample 448, since 46 × 512 = 23552.
    for (int b = 0; b < 48; ++b)
    {
        const auto& out = s.run (impulse);
        for (int i = 0; i < block; ++i)
            if (out.getSample (0, i) != 0.0f)
            {
                // Fails if a second non-zero sample turns up, so the impulse must come out exactly
                // once.
                EXPECT_EQ (heardAt, -1);
                EXPECT_FLOAT_EQ (out.getSample (0, i), 1.0f);
                heardAt = s.t - block + i;
            }
    }
    EXPECT_EQ (heardAt, 24000);

    s.node->delaySamples = 1 << 30;
    s.run();
    EXPECT_EQ (s.node->lineDelay, 24000);
    // A negative delay would mean reading samples that haven't arrived yet, so it becomes 0.
    s.node->delaySamples = -5;
    s.run();
    EXPECT_EQ (s.node->lineDelay, 0);
}

// A MIDI tool has no audio channels, so a delay, a stem and a take can all be set on it without
// effect. Switching works as for an instrument: notes off in the second block, then sleep. Asleep
// it drops notes instead of passing them through.
TEST (FieldNode, MidiToolPassesMidiAndSwitchesButGetsNoDelayStemOrTake)
{
    Strip s ("MIDI");
    juce::AudioBuffer<float> stem (2, 4096);
    s.node->bounce = &stem;
    TakeWindow window { 0, block };
    Take take;
    s.node->takeWindow = &window;
    s.node->take = take.writer.get();
    s.node->delaySamples = 480;

    s.product->shift->set (2.0f);
    s.run (ones, noteOn (60));
    ASSERT_EQ (s.midi.getNumEvents(), 1);
    EXPECT_EQ ((*s.midi.begin()).getMessage().getNoteNumber(), 62);

    s.node->on = false;
    s.run (ones, noteOn (61));
    EXPECT_FALSE (s.node->asleep);
    s.run (ones, noteOn (61));
    EXPECT_TRUE (isAllNotesOffBurst (s.product->lastMidiIn, block - 1));
    EXPECT_TRUE (s.node->asleep);
    EXPECT_TRUE (s.midi.isEmpty());
    const int calls = s.product->processCalls;
    s.run (ones, noteOn (61));
    EXPECT_EQ (s.product->processCalls, calls);
    EXPECT_TRUE (s.midi.isEmpty());

    s.node->on = true;
    s.run (ones, noteOn (64));
    EXPECT_EQ (s.product->processCalls, calls + 1);
    // Waking needs no fade-in for MIDI: the first note comes out in the same block, shifted from
    // 64 to 66.
    ASSERT_EQ (s.midi.getNumEvents(), 1);
    EXPECT_EQ ((*s.midi.begin()).getMessage().getNoteNumber(), 66);

    EXPECT_EQ (s.node->bouncePos, 0);
    // Detached first, because finish() destroys the writer this pointer leads to.
    s.node->take = nullptr;
    EXPECT_TRUE (take.finish()[0].empty());
}

// Both recordings are made after the delay, so the first 100 samples are 0 and sample 100 holds
// the first input, 1. A mono field is written to both channels.
TEST (FieldNode, StemAndTakeGetTheDelayedOutputMonoTwice)
{
    for (const bool isMono : { true, false })
    {
        SCOPED_TRACE (isMono ? "mono" : "stereo");
        Strip s ("EFFECT", true, isMono ? std::function<void (TestProduct&)> (monoBuses) : nullptr, 100);
        // Shorter than the run on purpose: 512 samples fit in the first block, 188 in the second
        // and none in the third, while the take goes on to 1536.
        juce::AudioBuffer<float> stem (2, 700);
        stem.clear();
        s.node->bounce = &stem;
        TakeWindow window { 0, block };
        Take take;
        s.node->takeWindow = &window;
        s.node->take = take.writer.get();

        for (int b = 0; b < 3; ++b)
            s.run (counting);
        EXPECT_EQ (s.node->bouncePos, 700);   // full: capture stops by itself

        s.node->take = nullptr;
        const auto& got = take.finish();
        ASSERT_EQ (got[0].size(), (size_t) 3 * block);
        ASSERT_EQ (got[1].size(), (size_t) 3 * block);
        auto heard = [&] (int c, int64_t t) { return t < 100 ? 0.0f : counting (isMono ? 0 : c, t - 100); };
        for (int i = 0; i < 3 * block; ++i)
            for (int c = 0; c < 2; ++c)
            {
                ASSERT_FLOAT_EQ (got[(size_t) c][(size_t) i], heard (c, i)) << i;
                if (i < 700)
                    ASSERT_FLOAT_EQ (stem.getSample (c, i), heard (c, i)) << i;
            }
    }
}

TEST (FieldNode, SilentBlockWritesZerosToTheStem)
{
    Strip s ("INSTRUMENT", false);
    juce::AudioBuffer<float> stem (2, 1000);
    // Filled with 9 so that written zeros can be told from untouched samples. A sleeping field
    // still moves the stem on by a block, which keeps it in step with the others.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (stem.getWritePointer (c), 9.0f, 1000);
    s.node->bounce = &stem;
    s.run();
    EXPECT_EQ (s.node->bouncePos, block);
    EXPECT_EQ (stem.getMagnitude (0, block), 0.0f);
    EXPECT_EQ (stem.getSample (0, block), 9.0f);
}

// The window is counted from the start of the current block, with its end exclusive. A start of -1
// or an empty span writes nothing, and an end past the block is cut there: 100 to 562 gives 512 -
// 100 = 412 samples.
TEST (FieldNode, TakeWritesOnlyItsWindow)
{
    struct Case
    {
        int start, end, from, count;
    };
    const Case cases[] = {
        { -1, -1, 0, 0 },
        { -1, 300, 0, 0 },
        { 300, 300, 0, 0 },
        { 100, block + 50, 100, block - 100 },
        { 20, 60, 20, 40 },
        { 0, block, 0, block },
    };
    Strip s ("EFFECT");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + ".." + juce::String (c.end));
        Take take;
        TakeWindow window { c.start, c.end };
        s.node->take = take.writer.get();
        s.node->takeWindow = nullptr;
        // A take without a window must write nothing. Had this block been recorded, the size check
        // below would fail.
        s.run (counting);   // no window yet: nothing
        s.node->takeWindow = &window;
        // The strip is reused across cases and its clock runs on, so expected values start from
        // this block's own time.
        const int64_t blockStart = s.t;
        s.run (counting);
        s.node->take = nullptr;
        const auto& got = take.finish();
        ASSERT_EQ (got[0].size(), (size_t) c.count);
        for (int i = 0; i < c.count; ++i)
        {
            ASSERT_FLOAT_EQ (got[0][(size_t) i], counting (0, blockStart + c.from + i));
            ASSERT_FLOAT_EQ (got[1][(size_t) i], counting (1, blockStart + c.from + i));
        }
    }
}
