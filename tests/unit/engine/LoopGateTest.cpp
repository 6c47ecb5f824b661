/*
 * Runs the two ends of a feedback loop over a shared store and checks that what goes into LoopIn
 * comes out of LoopOut one block later, scaled by a ramped gain and rounded off by tanh. The Loop
 * helper plays the engine's part: it gives the store a block counter, prepares both ends, runs
 * each once per block and then raises the counter. That counter tells the ends which half of the
 * store to write and which to read, so it must not move while a block is under way.
 */
#include "engine/LoopGate.h"
#include <gtest/gtest.h>
#include <climits>
#include <cmath>

using vesk::zanjara::LoopIn;
using vesk::zanjara::LoopOut;
using vesk::zanjara::LoopWater;

namespace
{
constexpr double kRate = 48000.0;   // a full 0..1 swing is 960 samples

/** A loop pair over its own block counter, run the way the engine runs a block. */
struct Loop
{
    explicit Loop (int block = 512, int startCount = 0) : count (startCount)
    {
        // The store keeps the counter's address, so the counter has to stay where it is while
        // blocks are run.
        water->blockCount = &count;
        in.prepareToPlay (kRate, block);
        out.prepareToPlay (kRate, block);
    }

    /** Feeds the source, returns what the loop put out into its destination in the same block. */
    juce::AudioBuffer<float> block (juce::AudioBuffer<float> source, bool outFirst = false)
    {
        // A new JUCE buffer has undefined contents. It is left that way, so LoopOut has to write
        // every sample, silence included.
        juce::AudioBuffer<float> played (2, source.getNumSamples());
        juce::MidiBuffer midi;
        if (outFirst)
            out.processBlock (played, midi);
        in.processBlock (source, midi);
        EXPECT_EQ (source.getMagnitude (0, source.getNumSamples()), 0.0f);   // LoopIn puts out silence
        if (! outFirst)
            out.processBlock (played, midi);
        // Both ends must see the same count within a block, so it rises after the second one has
        // run.
        ++count;
        return played;
    }

    /** Lets the fade-in after prepare settle at the gate's gain. */
    void settle()
    {
        // The first block finds nothing stored, so the ramp only starts in the second.
        for (int i = 0; i < 3; ++i)
            block (silence (512));
    }

    static juce::AudioBuffer<float> silence (int n, int channels = 2)
    {
        juce::AudioBuffer<float> b (channels, n);
        b.clear();
        return b;
    }

    static juce::AudioBuffer<float> constant (int n, float left, float right)
    {
        juce::AudioBuffer<float> b (2, n);
        juce::FloatVectorOperations::fill (b.getWritePointer (0), left, n);
        juce::FloatVectorOperations::fill (b.getWritePointer (1), right, n);
        return b;
    }

    std::atomic<int> count;
    // Members are made in the order they are declared, so the store has to stand above the two
    // ends that receive it.
    std::shared_ptr<LoopWater> water = std::make_shared<LoopWater>();
    LoopIn in { water };
    LoopOut out { water };
};
} // namespace

TEST (LoopGate, PlaysThePreviousBlockAndFadesInAfterPrepare)
{
    Loop loop;
    loop.out.amount = 1.0f;

    juce::AudioBuffer<float> ramp (2, 512);
    for (int i = 0; i < 512; ++i)
    {
        ramp.setSample (0, i, (float) i / 512.0f);
        ramp.setSample (1, i, -(float) i / 1024.0f);
    }
    const auto first = loop.block (ramp);
    EXPECT_EQ (first.getMagnitude (0, 512), 0.0f);   // the store was cleared by prepare

    const auto second = loop.block (Loop::silence (512));
    for (int i = 0; i < 512; ++i)
    {
        // The gain climbs by 1/960 per sample and reaches 512/960, about 0.53, at the end of this
        // block, so the limit of 0.95 does not come into play yet.
        const float g = std::min ((float) (i + 1) / 960.0f, 0.95f);   // fading in from 0
        EXPECT_NEAR (second.getSample (0, i), std::tanh ((float) i / 512.0f * g), 1e-5f);
        EXPECT_NEAR (second.getSample (1, i), std::tanh (-(float) i / 1024.0f * g), 1e-5f);
    }

    const auto third = loop.block (Loop::silence (512));
    EXPECT_EQ (third.getMagnitude (0, 512), 0.0f);   // a silent source is silent one block later
}

TEST (LoopGate, AmountIsLimitedToPointNineFiveAndNegativeIsZero)
{
    struct Case { bool on; float amount; float gain; };
    const Case cases[] = {
        { true, 1.0f, 0.95f }, { true, 2.0f, 0.95f }, { true, 0.5f, 0.5f },
        { true, -0.2f, 0.0f }, { false, 1.0f, 0.0f }, { true, std::nanf (""), 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.amount) + (c.on ? " open" : " closed"));
        // Each case needs a fresh pair, so that its gain starts from the zero that prepare leaves.
        Loop loop;
        loop.out.on = c.on;
        loop.out.amount = c.amount;
        loop.settle();
        // Two of the blocks in settle() ramp, which is 1024 samples; the way up to 0.95 takes 912.
        // The gain has therefore arrived.
        EXPECT_FLOAT_EQ (loop.out.gain.current, c.gain);

        loop.block (Loop::constant (512, 1.0f, -1.0f));
        const auto played = loop.block (Loop::silence (512));
        EXPECT_NEAR (played.getSample (0, 100), std::tanh (c.gain), 1e-6f);
        EXPECT_NEAR (played.getSample (1, 511), -std::tanh (c.gain), 1e-6f);
    }
    // A full-scale source at the highest gain comes out at about 0.74.
    EXPECT_NEAR (std::tanh (0.95f), 0.7398f, 1e-4f);
}

TEST (LoopGate, SafetyKeepsEveryOutputSampleWithinOne)
{
    Loop loop;
    loop.out.amount = 1.0f;
    loop.settle();

    juce::AudioBuffer<float> wild (2, 512);
    for (int i = 0; i < 512; ++i)
    {
        // The left channel flips its sign on every sample and grows to 511 * 511 = 261121.
        wild.setSample (0, i, (i % 2 == 0 ? 1.0f : -1.0f) * (float) (i * i));
        // The right channel cycles through infinity, a huge negative number and NaN. tanh would
        // bring the first two within one but hands NaN on, so the curve alone would not pass this
        // test.
        wild.setSample (1, i, i % 3 == 0 ? INFINITY : (i % 3 == 1 ? -1.0e30f : NAN));
    }
    loop.block (wild);
    const auto played = loop.block (Loop::silence (512));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
        {
            const float y = played.getSample (c, i);
            ASSERT_TRUE (std::isfinite (y)) << c << " " << i;
            ASSERT_LE (std::abs (y), 1.0f) << c << " " << i;
        }
}

TEST (LoopGate, MonoSourceFeedsBothChannels)
{
    Loop loop;
    loop.out.amount = 1.0f;
    loop.settle();
    juce::AudioBuffer<float> mono (1, 512);
    juce::FloatVectorOperations::fill (mono.getWritePointer (0), 0.5f, 512);
    loop.block (mono);
    const auto played = loop.block (Loop::silence (512));
    // The level is 0.5 * 0.95 = 0.475, and the second channel must get it from the single stored
    // one.
    EXPECT_NEAR (played.getSample (0, 7), std::tanh (0.475f), 1e-6f);
    EXPECT_NEAR (played.getSample (1, 7), std::tanh (0.475f), 1e-6f);
}

// Starts 0 and 1 try both parities, and -3 passes through negative counts while settling. From
// INT_MAX - 3 the three settling blocks lead to INT_MAX, so the first measured block is stored
// before the wrap and played after it.
TEST (LoopGate, BlockCountParityDecidesTheHalvesInAnyOrderAndAcrossAWrap)
{
    // Atomic arithmetic wraps, so the counter may run from INT_MAX to INT_MIN.
    for (const int start : { 0, 1, -3, INT_MAX - 3 })
        for (const bool outFirst : { false, true })
        {
            SCOPED_TRACE (std::to_string (start) + (outFirst ? " out first" : " in first"));
            Loop loop (512, start);
            loop.out.amount = 1.0f;
            loop.settle();

            for (int k = 0; k < 4; ++k)
            {
                const float level = 0.1f * (float) (k + 1);
                const auto played = loop.block (Loop::constant (512, level, level), outFirst);
                // Each block must play the level of the one before: for k = 2 that is tanh (0.95 *
                // 0.2). The first hears the silence left by settle().
                const float previous = k == 0 ? 0.0f : std::tanh (0.95f * 0.1f * (float) k);
                EXPECT_NEAR (played.getSample (0, 300), previous, 1e-6f) << k;
            }
        }
}

TEST (LoopGate, ClosingRampsToZeroIn19MsAndReopeningRampsBack)
{
    Loop loop (1024);
    loop.out.amount = 1.0f;
    loop.block (Loop::silence (1024));
    // The first block found nothing stored, so the ramp runs in this one, and 1024 samples are
    // enough for the 912 it needs.
    loop.block (Loop::constant (1024, 1.0f, 1.0f));
    ASSERT_EQ (loop.out.gain.current, 0.95f);

    loop.out.on = false;
    // What is played here is the 1.0 stored by the block before, so the fade can be read directly
    // from the samples.
    const auto closing = loop.block (Loop::constant (1024, 1.0f, 1.0f));
    const int ms19 = (int) (0.019 * kRate);   // 912 samples from 0.95
    EXPECT_GT (closing.getSample (0, ms19 - 2), 0.0f);
    EXPECT_NEAR (closing.getSample (0, ms19 - 1), 0.0f, 1e-5f);
    // Past the end of the ramp the output must be exactly zero, not merely small.
    EXPECT_EQ (closing.getMagnitude (ms19 + 1, 1024 - ms19 - 1), 0.0f);

    loop.out.on = true;
    const auto reopening = loop.block (Loop::constant (1024, 1.0f, 1.0f));
    // 480 samples after reopening the gain is 480/960 = 0.5. The sound is there at once because
    // LoopIn went on storing while the gate was closed.
    EXPECT_NEAR (reopening.getSample (1, 479), std::tanh (0.5f), 1e-4f);
    EXPECT_NEAR (reopening.getSample (1, 1023), std::tanh (0.95f), 1e-6f);
}

TEST (LoopGate, ShorterAndLongerBlocksPlayOnlyWhatWasStored)
{
    Loop loop;
    loop.out.amount = 1.0f;
    loop.settle();

    loop.block (Loop::constant (512, 1.0f, 1.0f));
    // The store holds 512 samples but this block asks for 256, so the rest of them is never
    // played.
    const auto shorter = loop.block (Loop::constant (256, 1.0f, 1.0f));
    EXPECT_EQ (shorter.getNumSamples(), 256);
    EXPECT_NEAR (shorter.getSample (0, 255), std::tanh (0.95f), 1e-6f);

    const auto longer = loop.block (Loop::silence (512));
    EXPECT_NEAR (longer.getSample (0, 255), std::tanh (0.95f), 1e-6f);
    // The block before stored 256 samples; LoopOut has to fill the remainder with silence.
    EXPECT_EQ (longer.getMagnitude (256, 256), 0.0f);
}

TEST (LoopGate, StoreShrunkByAPrepareIsNeverReadPastItsEnd)
{
    Loop loop (8192);
    loop.out.amount = 1.0f;
    loop.block (Loop::constant (8192, 1.0f, 1.0f));   // 8192 samples stored in the half the next block reads
    loop.in.prepareToPlay (kRate, 512);               // halves shrink to 4096
    loop.out.prepareToPlay (kRate, 512);
    // Preparing for 512 still gives 4096 samples per half, which is less than the 8192 noted as
    // stored earlier.
    ASSERT_EQ (loop.water->halves[0].getNumSamples(), 4096);

    juce::AudioBuffer<float> played (2, 8192);
    juce::MidiBuffer midi;
    // LoopOut is called on its own so that nothing is stored first. It is asked for 8192 samples
    // from a half of 4096 and must answer with silence.
    loop.out.processBlock (played, midi);
    EXPECT_EQ (played.getMagnitude (0, 8192), 0.0f);
}

TEST (LoopGate, NodesDescribeThemselves)
{
    auto water = std::make_shared<LoopWater>();
    LoopIn in (water);
    LoopOut out (water);
    EXPECT_EQ (in.getName(), "LOOP IN");
    EXPECT_EQ (out.getName(), "LOOP OUT");
    EXPECT_EQ (in.getTotalNumInputChannels(), 2);
    EXPECT_EQ (in.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (out.getTotalNumInputChannels(), 0);
    EXPECT_EQ (out.getTotalNumOutputChannels(), 2);
    EXPECT_FALSE (out.acceptsMidi() || out.producesMidi() || in.acceptsMidi() || in.producesMidi());
    // A new loop starts at half amount, which is why the tests above set the amount themselves.
    EXPECT_EQ (out.amount.load(), 0.5f);
}
