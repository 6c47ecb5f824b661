// The engine's behaviours over every rate and block size a live host meets: 44.1, 48 and 96 kHz,
// blocks of 1, 17, 64, 512 and 2048 samples and a run of random sizes. Faults of block
// boundaries (a sample lost or doubled, a tick or a bar line one block off) show only here.
#include "support/RulerProduct.h"
#include "support/TempFolder.h"
#include "support/WavFile.h"
#include "engine/Engine.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>

using namespace vesk::zanjara;
using vesk::test::rulerValue;

namespace
{
struct Setup
{
    double rate;
    int block;   // 0: random sizes from 1 to 2048
};

// The name labels the SCOPED_TRACE of each failing set-up and, in the take test, the take's
// folder. The rate is cast to int, so 44100.0 with blocks of 17 reads "44100 Hz, 17 blocks".
std::string nameOf (const Setup& s)
{
    return std::to_string ((int) s.rate) + " Hz, " + (s.block > 0 ? std::to_string (s.block) : std::string ("random")) + " blocks";
}

// Crosses three rates with six block choices, giving 18 set-ups; a block of 0 stands for random
// sizes.
std::vector<Setup> setups()
{
    std::vector<Setup> list;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int block : { 1, 17, 64, 512, 2048, 0 })
            list.push_back ({ rate, block });
    return list;
}

// The upper bound for random sizes is also the size announced to prepareToPlay, so no block is
// larger than the engine was prepared for.
constexpr int kMostBlock = 2048;

// One engine over the ruler products, prepared for a set-up, processed in its blocks.
struct Rig
{
    // The engine is prepared once here, before it has fields or gates. Tests call build() after
    // wiring the rig to prepare it again with everything in place.
    explicit Rig (const Setup& s) : setup (s)
    {
        engine.prepareToPlay (setup.rate, setup.block > 0 ? setup.block : kMostBlock);
    }

    juce::String field (const juce::String& product, const juce::String& kind)
    {
        return engine.addField (vesk::test::TestMaker::info (product, kind));
    }

    juce::String gate (const juce::String& kind, const juce::String& src, const juce::String& dst)
    {
        return engine.addGate (kind, src, dst);
    }

    void build() { engine.prepareToPlay (setup.rate, setup.block > 0 ? setup.block : kMostBlock); }

    // nextInt (2048) gives 0 to 2047, so the added 1 keeps a random block from being empty and
    // lets it reach 2048.
    int nextBlock() { return setup.block > 0 ? setup.block : 1 + random.nextInt (kMostBlock); }

    // Processes at least `samples` samples; `before` runs before each block with the sample at its start.
    void run (int64_t samples, const std::function<void (int64_t)>& before = {})
    {
        // `samples` is an absolute target counted from the rig's birth, not an extra length.
        // Callers wanting more pass `r.done + n`, and `r.done + 1` processes exactly one block.
        // The last block is never cut, so `done` may end past the target by up to a block less one
        // sample.
        while (done < samples)
        {
            const int n = nextBlock();
            if (before)
                before (done);
            juce::AudioBuffer<float> buffer (2, n);
            buffer.clear();
            juce::MidiBuffer midi;
            engine.processBlock (buffer, midi);
            for (int i = 0; i < n; ++i)
            {
                left.push_back (buffer.getSample (0, i));
                right.push_back (buffer.getSample (1, i));
            }
            // Records where each block began, so a test can find the block boundaries again even
            // when the sizes are random.
            starts.push_back (done);
            done += n;
        }
    }

    Setup setup;
    // The fixed seed makes every Rig draw the same sequence, so random set-ups repeat from run to
    // run and two rigs of one set-up get equal blocks.
    juce::Random random { 2112 };
    vesk::test::RulerMaker maker;
    vesk::test::TestPortHub hub { { "Port 1" }, { "Out: A" } };
    // The engine is built from maker and hub, so it must stay declared after them: members are
    // constructed in this order and destroyed in reverse.
    Engine engine { maker, hub };
    std::vector<float> left, right;
    std::vector<int64_t> starts;
    int64_t done = 0;
};

// A quarter note at 120 beats a minute lasts half a second: 22050 samples at 44.1 kHz, 24000 at 48
// kHz and 48000 at 96 kHz.
int64_t samplesPerQuarter (double rate) { return (int64_t) std::llround (rate * 60.0 / 120.0); }
} // namespace

// The ruler gives each sample a value known from its index, so comparing the output with
// rulerValue shows a shifted, lost or doubled sample at once. The right channel carries the ruler
// negated, hence the sum in its check.
TEST (Setups, TransportAndLookaheadPlaceEverySampleOfTheRender)
{
    for (const auto& s : setups())
    {
        SCOPED_TRACE (nameOf (s));
        Rig r (s);
        r.gate (rig::kAudio, "field:" + r.field ("VESK RULER", "INSTRUMENT"), rig::kMain);
        r.engine.setLookahead (12.5);
        r.build();
        r.engine.clock.playRequest = 1;
        const auto total = (int64_t) (0.25 * s.rate);
        r.run (total);

        // The clock is compared with `done` rather than `total`, because the last block may run
        // past the total.
        EXPECT_EQ (r.engine.clock.samplePos, r.done);
        // Position counts quarter notes, two a second at this tempo: 12000 samples at 48 kHz make
        // 0.5.
        EXPECT_NEAR (r.engine.clock.position.load(), (double) r.done / s.rate * 2.0, 1e-9);
        // The lookahead is rounded to whole samples: 12.5 ms is 551.25 at 44.1 kHz, so 551, and
        // exactly 600 at 48 kHz. Output before that delay must be silent.
        const auto delay = (int64_t) std::llround (12.5 * 0.001 * s.rate);
        // Stops after five wrong samples, since one shift would otherwise report nearly every
        // sample of the render.
        int wrong = 0;
        for (int64_t i = 0; i < total && wrong < 5; ++i)
        {
            const float expected = i < delay ? 0.0f : rulerValue (i - delay);
            // The centre pan's gain is 1 within float rounding.
            const float tolerance = 1e-6f * std::abs (expected);
            if (std::abs (r.left[(size_t) i] - expected) > tolerance || std::abs (r.right[(size_t) i] + expected) > tolerance)
            {
                ADD_FAILURE() << "sample " << i << ": " << r.left[(size_t) i] << " instead of " << expected;
                ++wrong;
            }
        }
    }
}

TEST (Setups, MidiClockTicksLandOnTheirSamples)
{
    for (const auto& s : setups())
    {
        SCOPED_TRACE (nameOf (s));
        Rig r (s);
        r.engine.setPortOn ("out", "Out: A", true);
        // The clock flag is set straight on the port's tree entry, so the port must be switched on
        // first and the rig built afterwards.
        for (auto port : r.engine.rigTree.getChildWithName (rig::PORTS))
            if (port[rig::name].toString() == "Out: A")
                port.setProperty (rig::clock, true, nullptr);
        r.build();
        const auto log = r.hub.sentTo ("Out: A");
        ASSERT_NE (log, nullptr);
        r.engine.clock.playRequest = 1;

        std::vector<int64_t> ticks;
        const auto total = (int64_t) (0.3 * s.rate);
        size_t seen = 0;
        while (r.done < total)
        {
            const auto start = r.done;
            // Running one block at a time keeps `start` equal to the start of the block just
            // logged. Positions in the log are relative to their block, and adding `start` makes
            // them absolute.
            r.run (r.done + 1);
            // `seen` carries over between blocks, so each log entry is read once and paired with
            // the right start.
            for (; seen < log->size(); ++seen)
                for (const auto m : (*log)[seen].midi)
                    if (m.getMessage().isMidiClock())
                        ticks.push_back (start + m.samplePosition);
        }
        // There are 24 ticks to a quarter note, which is 918.75 samples at 44.1 kHz, so ticks
        // there cannot be evenly spaced in whole samples.
        const double perTick = (double) samplesPerQuarter (s.rate) / 24.0;
        // Tick 0 falls on sample 0, so the count is the ticks lying before `done`. For 13230
        // samples at 44.1 kHz, 14.4 rounds up to 15. The small subtraction keeps a rounding error
        // from adding a tick when `done` lands exactly on one.
        const auto expected = (size_t) std::ceil ((double) r.done / perTick - 1e-9);
        ASSERT_EQ (ticks.size(), expected);
        // Each tick is worked out from its index, so fractions don't build up: at 44.1 kHz ticks
        // 1, 2 and 4 belong on samples 918, 1837 and 3675.
        for (size_t i = 0; i < ticks.size(); ++i)
            ASSERT_EQ (ticks[i], (int64_t) std::floor ((double) i * perTick + 1e-6)) << "tick " << i;
    }
}

TEST (Setups, FadesTakeTwentyMillisecondsWhateverTheBlocks)
{
    for (const auto& s : setups())
    {
        SCOPED_TRACE (nameOf (s));
        Rig r (s);
        const auto uid = r.field ("VESK RULER", "INSTRUMENT");
        r.gate (rig::kAudio, "field:" + uid, rig::kMain);
        r.build();
        r.engine.clock.playRequest = 1;
        r.run ((int64_t) (0.05 * s.rate));
        // The level changes between two blocks, so the fade is expected to begin on the first
        // sample of the next one.
        const auto from = r.done;
        r.engine.setFieldLevel (uid, 0.0f, true);
        r.run (from + (int64_t) (0.05 * s.rate));

        // 20 ms is 882, 960 or 1920 samples, which is shorter than a 2048 block and longer than
        // many of the small ones, so the ramp is tried both within a block and across several.
        const auto ramp = (int64_t) std::llround (0.02 * s.rate);
        float last = 1.0f;
        for (int64_t i = from; i < from + ramp + 2; ++i)
        {
            // Dividing by the ruler leaves only the gain. It may never rise by more than rounding,
            // which would betray a ramp restarted at a block boundary.
            const float g = r.left[(size_t) i] / rulerValue (i);
            ASSERT_LE (g, last + 1e-4f) << "sample " << i;
            last = g;
        }
        EXPECT_NEAR (r.left[(size_t) (from + ramp / 2)] / rulerValue (from + ramp / 2), 0.5f, 0.01f);
        // After the ramp the output must be exactly zero, not merely small.
        for (int64_t i = from + ramp + 1; i < r.done; ++i)
            ASSERT_EQ (r.left[(size_t) i], 0.0f) << "sample " << i;
    }
}

TEST (Setups, TakesStartAndStopOnBarLines)
{
    // The value is copied into a string because setenv may invalidate the pointer getenv returned.
    std::string oldHome = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
    const auto home = vesk::test::uniqueTempFolder ("vesk-setups-home");
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    for (const auto& s : setups())
    {
        SCOPED_TRACE (nameOf (s));
        Rig r (s);
        r.gate (rig::kAudio, "field:" + r.field ("VESK RULER", "INSTRUMENT"), rig::kMain);
        r.build();
        const auto bar = 4 * samplesPerQuarter (s.rate);
        // Starting at 1.3 quarters puts the arming inside the first bar, so the take has to wait
        // for the line at quarter 4.
        r.engine.clock.locateRequest = 1.3;   // mid-bar
        r.engine.clock.playRequest = 1;
        r.run (1);
        const auto folder = Engine::takesFolder().getChildFile (juce::String (nameOf (s)).replaceCharacters (" ,", "__"));
        r.engine.armTake (folder);
        // Four bars is the limit for both waiting loops together, so a take that never starts or
        // stops fails the test instead of hanging it.
        const auto limit = r.done + 4 * bar;
        while (r.engine.takeState.load() != 2 && r.done < limit)
            r.run (r.done + 1);
        ASSERT_EQ (r.engine.takeState.load(), 2);
        // The stop is asked for about half a bar into the take. It must hold until the next bar
        // line, which makes the take exactly one bar long: 88200 samples at 44.1 kHz.
        r.run (r.done + bar / 2);
        ASSERT_TRUE (r.engine.stopTakeAtBar());
        while (r.engine.takeState.load() != 0 && r.done < limit)
            r.run (r.done + 1);
        ASSERT_EQ (r.engine.takeState.load(), 0);
        r.run (r.done + 1);
        EXPECT_EQ (r.engine.takeSamples.load(), bar);
        r.engine.timerCallback();

        const auto strip = vesk::test::readWav (folder.getChildFile ("01 RULER.wav"));
        ASSERT_TRUE (strip.ok);
        ASSERT_EQ (strip.data.getNumSamples(), bar);
        EXPECT_EQ (strip.rate, s.rate);
        // The take holds the transport's second bar, from its first sample to its last.
        for (int64_t i : { (int64_t) 0, (int64_t) 1, bar / 2, bar - 1 })
            EXPECT_NEAR (strip.data.getSample (0, (int) i), rulerValue (bar + i), 1.0f / 8388608.0f) << "sample " << i;
    }
    setenv ("HOME", oldHome.c_str(), 1);
    home.deleteRecursively();
}

// Every note sent has its own number, 40 upwards, so a lost, doubled or reordered note shows in
// the list that comes out.
TEST (Setups, MidiGatesPassEveryNoteOnceShaped)
{
    for (const auto& s : setups())
    {
        SCOPED_TRACE (nameOf (s));
        Rig r (s);
        r.engine.setPortOn ("out", "Out: A", true);
        const auto uid = r.gate (rig::kMidi, "midiin:Port 1", "midiout:Out: A");
        ASSERT_TRUE (uid.isNotEmpty());
        Engine::MidiShape shape;
        shape.transpose = 12;
        r.engine.setMidiShape (uid, shape, "SHAPE");
        r.build();
        const auto log = r.hub.sentTo ("Out: A");
        ASSERT_NE (log, nullptr);

        std::vector<int> notes;
        int sent = 0;
        // Before each block a note goes in with a chance of one in three, up to 40. Large blocks
        // give few chances, so later checks use `sent` and not a fixed count.
        r.run ((int64_t) (0.1 * s.rate), [&] (int64_t)
        {
            if (sent < 40 && r.random.nextInt (3) == 0)
            {
                const int note = 40 + sent;
                ASSERT_TRUE (r.hub.inject ("Port 1", vesk::test::stamped (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100))));
                ++sent;
            }
        });
        // Runs on without new input, so that notes still waiting can come out before the log is
        // counted.
        for (int i = 0; i < 8; ++i)
            r.run (r.done + kMostBlock);
        for (const auto& block : *log)
            for (const auto m : block.midi)
            {
                if (m.getMessage().isNoteOn())
                    notes.push_back (m.getMessage().getNoteNumber());
                EXPECT_GE (m.samplePosition, 0);
            }
        ASSERT_EQ ((int) notes.size(), sent);
        // Note 40 + i raised by the shape's 12 semitones must arrive as 52 + i.
        for (int i = 0; i < sent; ++i)
            EXPECT_EQ (notes[(size_t) i], 52 + i);
    }
}

TEST (Setups, LoopGatesSoundOneBlockLateAndStayBounded)
{
    for (const auto& s : setups())
    {
        SCOPED_TRACE (nameOf (s));
        // The same rig twice, its loop open in one and closed in the other.
        std::vector<float> closed;
        // The closed pass has to come first, as its output is the reference for the open one.
        // Equal seeds give both the same blocks, so they can be compared sample by sample.
        for (bool open : { false, true })
        {
            Rig r (s);
            const auto ruler = r.field ("VESK RULER", "INSTRUMENT");
            const auto a = r.field ("VESK GAIN", "EFFECT");
            const auto b = r.field ("VESK GAIN", "EFFECT");
            r.gate (rig::kAudio, "field:" + ruler, "field:" + a);
            r.gate (rig::kAudio, "field:" + a, "field:" + b);
            // The ruler feeds a, a feeds b, and this gate leads from b back to a, which completes
            // the cycle and must be flagged as a loop.
            const auto loop = r.gate (rig::kAudio, "field:" + b, "field:" + a);
            ASSERT_TRUE (loop.isNotEmpty());
            ASSERT_TRUE ((bool) r.engine.gate (loop)[rig::loop]);
            r.engine.setGateOn (loop, open);
            r.build();
            r.engine.clock.playRequest = 1;
            r.run ((int64_t) (0.2 * s.rate));
            if (! open)
            {
                closed = r.left;
                continue;
            }
            // The first block has nothing to bring back; later the loop adds to the sound.
            const auto first = r.starts.size() > 1 ? (size_t) r.starts[1] : r.left.size();
            // Until the second block begins, the open loop must match the closed one exactly.
            for (size_t i = 0; i < first; ++i)
                ASSERT_EQ (r.left[i], closed[i]) << "sample " << i;
            bool added = false;
            for (size_t i = 0; i < r.left.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (r.left[i]) && std::abs (r.left[i]) <= 2.0f) << "sample " << i;
                // One sample louder by more than 0.001 is enough to prove that the loop is heard.
                added = added || r.left[i] > closed[i] + 1e-3f;
            }
            EXPECT_TRUE (added);
        }
    }
}
