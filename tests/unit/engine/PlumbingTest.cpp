/*
 * Runs three audio processors one at a time, without an engine, on hand-made buffers: a gate that
 * fades, a master with level and peaks, and a node that hands MIDI to a sink. Each test sets
 * values, calls prepareToPlay and then processBlock, and that order matters. A gate or level value
 * set before preparing applies from the first sample, while one set afterwards is approached at a
 * fixed slope. The sink tests keep their own handle on the sink's log, because the node takes the
 * sink over and destroys it.
 */
#include "engine/Compuerta.h"
#include "engine/HardwareNode.h"
#include "engine/Master.h"
#include "support/TestDoubles.h"
#include <gtest/gtest.h>

using vesk::zanjara::Compuerta;
using vesk::zanjara::HardwareNode;
using vesk::zanjara::Master;
using vesk::test::RecordingSink;

namespace
{
constexpr double kRate = 48000.0;   // a full 0..1 swing is 960 samples

// The AudioBuffer constructor leaves its samples uninitialised, so each channel is written in full
// before use.
juce::AudioBuffer<float> filled (int channels, int samples, float value)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value, samples);
    return b;
}
} // namespace

// The ramp has a fixed slope of 1/960 per sample, not a fixed duration. Closing from 0.8 therefore
// takes 768 samples, or 16 ms, where a fade from 1.0 would take 20 ms.
TEST (Compuerta, ClosingFromPointEightReachesZeroIn16MsAndReopeningRampsBack)
{
    Compuerta gate;
    gate.amount = 0.8f;
    gate.prepareToPlay (kRate, 1024);
    juce::MidiBuffer midi;

    auto open = filled (2, 1024, 1.0f);
    gate.processBlock (open, midi);
    EXPECT_FLOAT_EQ (open.getSample (0, 0), 0.8f);   // prepared open: no fade in
    EXPECT_FLOAT_EQ (open.getSample (1, 1023), 0.8f);

    gate.on = false;
    auto closing = filled (2, 1024, 1.0f);
    gate.processBlock (closing, midi);
    const int ms16 = (int) (0.016 * kRate);   // 768 samples
    // The first sample has already moved by one step, so sample n holds 0.8 - (n + 1) / 960. Zero
    // is thus due at sample 767, which is ms16 - 1.
    EXPECT_NEAR (closing.getSample (0, 0), 0.8f - 1.0f / 960.0f, 1e-6f);
    EXPECT_GT (closing.getSample (0, ms16 - 2), 0.0f);
    EXPECT_NEAR (closing.getSample (0, ms16 - 1), 0.0f, 1e-5f);
    // Starts at sample 769 and covers the remaining 255. Near the end of the ramp the value is
    // compared with a tolerance, but from here on silence must be exact.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (closing.getMagnitude (c, ms16 + 1, 1024 - ms16 - 1), 0.0f);
    // Compared exactly: the ramp has to land on its target and not stop a rounding error short of
    // it.
    EXPECT_EQ (gate.gain.current, 0.0f);

    gate.on = true;
    auto reopening = filled (2, 1024, 1.0f);
    gate.processBlock (reopening, midi);
    // After 384 steps up from zero the gain is 384 / 960 = 0.4. The amount was kept while the gate
    // was closed, so the ramp ends at 0.8 again and not at 1.
    EXPECT_NEAR (reopening.getSample (0, 383), 0.4f, 1e-4f);
    EXPECT_FLOAT_EQ (reopening.getSample (1, 1023), 0.8f);
    EXPECT_EQ (gate.gain.current, 0.8f);
}

// With the gate off, preparing has to start the gain at 0 despite an amount of 1. Starting at the
// amount would let the first 20 ms leak out as a fade.
TEST (Compuerta, PreparedClosedStartsSilentWithoutFade)
{
    Compuerta gate;
    gate.on = false;
    gate.amount = 1.0f;
    gate.prepareToPlay (kRate, 512);
    EXPECT_EQ (gate.gain.current, 0.0f);

    auto block = filled (2, 512, 0.5f);
    juce::MidiBuffer midi;
    // Shows that a closed gate holds back MIDI as well as audio: the note must be gone from the
    // buffer afterwards.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
    gate.processBlock (block, midi);
    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);
    EXPECT_TRUE (midi.isEmpty());
}

TEST (Compuerta, RampMovesEvenWithoutChannelsAndSettledUnityLeavesSamples)
{
    Compuerta gate;
    // Prepared with the default settings, so the gain starts at 1, and switching off afterwards
    // begins a ramp instead of a jump.
    gate.prepareToPlay (kRate, 480);
    gate.on = false;
    // No channels but still 480 samples of time, so the gain has to fall by 480 / 960 to 0.5. A
    // gate that carries only MIDI would never finish closing if the ramp depended on channels.
    juce::AudioBuffer<float> none (0, 480);
    juce::MidiBuffer midi;
    gate.processBlock (none, midi);
    EXPECT_NEAR (gate.gain.current, 0.5f, 1e-5f);

    Compuerta unity;
    unity.prepareToPlay (kRate, 4);
    juce::AudioBuffer<float> b (1, 4);
    // Two values lie beyond -1..1, so clipping would show, and the exact comparison below rules
    // out any rounding.
    const float samples[] = { 0.3f, -1.7f, 2.5f, -0.0001f };
    b.copyFrom (0, 0, samples, 4);
    unity.processBlock (b, midi);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (b.getSample (0, i), samples[i]);
}

TEST (Master, LevelIsAppliedAndPeaksHoldTheHighestUntilRead)
{
    Master master;
    master.level = 0.5f;
    master.prepareToPlay (kRate, 256);
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> b (2, 256);
    b.clear();
    // Negative on purpose: the peak is an absolute value, taken after the level, so -0.8 at level
    // 0.5 reports 0.4.
    b.setSample (0, 10, -0.8f);
    b.setSample (1, 20, 0.6f);
    master.processBlock (b, midi);
    EXPECT_FLOAT_EQ (b.getSample (0, 10), -0.4f);
    EXPECT_FLOAT_EQ (master.peakLeft.load(), 0.4f);
    EXPECT_FLOAT_EQ (master.peakRight.load(), 0.3f);

    auto quiet = filled (2, 256, 0.1f);
    master.processBlock (quiet, midi);
    EXPECT_FLOAT_EQ (master.peakLeft.load(), 0.4f);   // not lowered by a quieter block

    // Plays the part of the reader, which sets the peaks back to 0 once it has them. The silent
    // block then shows that the old 0.4 is not kept anywhere else.
    master.peakLeft = 0.0f;
    master.peakRight = 0.0f;
    juce::AudioBuffer<float> silent (2, 256);
    silent.clear();
    master.processBlock (silent, midi);
    EXPECT_EQ (master.peakLeft.load(), 0.0f);
    EXPECT_EQ (master.peakRight.load(), 0.0f);
}

// With one channel there is no right side to measure, so its peak is copied from the left and a
// stereo meter does not show half a signal.
TEST (Master, MonoBufferReportsTheSamePeakOnBothSides)
{
    Master master;
    master.prepareToPlay (kRate, 64);
    juce::AudioBuffer<float> mono (1, 64);
    mono.clear();
    mono.setSample (0, 5, -0.7f);
    juce::MidiBuffer midi;
    master.processBlock (mono, midi);
    EXPECT_FLOAT_EQ (master.peakLeft.load(), 0.7f);
    EXPECT_FLOAT_EQ (master.peakRight.load(), 0.7f);
}

TEST (Master, LevelChangeRampsOver20Ms)
{
    Master master;
    master.prepareToPlay (kRate, 1024);
    // Set after preparing, so the level ramps from 1. Sample 479 is the 480th step, 1 - 480 / 960
    // = 0.5, and the ramp is over by sample 960, well before the exact check at 1000.
    master.level = 0.0f;
    auto b = filled (2, 1024, 1.0f);
    juce::MidiBuffer midi;
    master.processBlock (b, midi);
    EXPECT_NEAR (b.getSample (0, 479), 0.5f, 1e-4f);
    EXPECT_EQ (b.getSample (1, 1000), 0.0f);
}

namespace
{
struct ChannelCase
{
    int boxChannel;
    juce::MidiMessage in;
    juce::MidiMessage expected;
};

// JUCE adds the 0xf0 and 0xf7 around the body. The low four bits of such a status byte are not a
// channel, so writing one there would turn it into a different message.
juce::MidiMessage sysex()
{
    const juce::uint8 body[] = { 0x7d, 0x01, 0x02 };
    return juce::MidiMessage::createSysExMessage (body, 3);
}
} // namespace

TEST (HardwareNode, RewritesTheChannelOfChannelMessagesOnly)
{
    // Box channel 0 leaves the message's own channel alone, 1 to 16 replace it, and 17 is held to
    // 16. Clock and system exclusive have no channel and must come through byte for byte.
    const ChannelCase cases[] = {
        { 5, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), juce::MidiMessage::noteOn (5, 60, (juce::uint8) 100) },
        { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
        { 0, juce::MidiMessage::controllerEvent (9, 7, 64), juce::MidiMessage::controllerEvent (9, 7, 64) },
        { 16, juce::MidiMessage::pitchWheel (3, 9000), juce::MidiMessage::pitchWheel (16, 9000) },
        { 5, juce::MidiMessage::midiClock(), juce::MidiMessage::midiClock() },
        { 5, sysex(), sysex() },
        { 17, juce::MidiMessage::noteOff (2, 40), juce::MidiMessage::noteOff (16, 40) },   // held to 16
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("channel " + std::to_string (c.boxChannel) + ", " + c.in.getDescription().toStdString());
        auto sink = std::make_unique<RecordingSink>();
        // Taken before the sink is moved into the node, after which the local pointer is null.
        auto log = sink->sent;
        HardwareNode box ("BOX", std::move (sink), c.boxChannel);
        box.prepareToPlay (kRate, 256);

        juce::AudioBuffer<float> audio (2, 256);
        audio.clear();
        juce::MidiBuffer midi;
        // Placed at sample 17 and not 0, so a node that drops the position within the block is
        // noticed.
        midi.addEvent (c.in, 17);
        box.processBlock (audio, midi);

        EXPECT_TRUE (midi.isEmpty());
        ASSERT_EQ (log->size(), 1u);
        EXPECT_EQ ((*log)[0].rate, kRate);
        EXPECT_EQ ((*log)[0].delayMs, 0.0);
        ASSERT_EQ ((*log)[0].midi.getNumEvents(), 1);
        const auto sent = (*log)[0].midi.begin();
        EXPECT_EQ ((*sent).samplePosition, 17);
        const auto m = (*sent).getMessage();
        // The sizes must match before memcmp runs, or it could read beyond the shorter message.
        ASSERT_EQ (m.getRawDataSize(), c.expected.getRawDataSize());
        EXPECT_EQ (std::memcmp (m.getRawData(), c.expected.getRawData(), (size_t) m.getRawDataSize()), 0);
    }
}

TEST (HardwareNode, HeldNotesEndOnTheBoxChannelWhenTheNodeGoes)
{
    auto sink = std::make_unique<RecordingSink>();
    auto log = sink->sent;
    {
        HardwareNode box ("BOX", std::move (sink), 5);
        box.prepareToPlay (kRate, 128);
        juce::AudioBuffer<float> audio (2, 128);
        audio.clear();
        juce::MidiBuffer midi;
        // 64 starts before 60 so that note order differs from playing order. 67 and 72 are ended
        // again, one by a note-off and one by a note-on at velocity 0, and must not get a second
        // note-off later.
        midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 1);
        midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90), 2);
        midi.addEvent (juce::MidiMessage::noteOff (1, 67), 3);
        midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 90), 4);
        midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 0), 5);   // a note-on at 0 ends it too
        box.processBlock (audio, midi);
        // Indexed by channel - 1 and note. The notes came in on channel 1 but are tracked on
        // channel 5, where they were sent and where their note-offs must go.
        EXPECT_TRUE (box.sounding[4][60]);
        EXPECT_FALSE (box.sounding[0][60]);
        ASSERT_EQ (log->size(), 1u);
    }

    // Leaving the inner scope destroyed the node, and its destructor made the second send. The log
    // can still be read because this test shares it.
    ASSERT_EQ (log->size(), 2u);
    const auto& last = log->back();
    EXPECT_EQ (last.delayMs, 0.0);
    std::vector<juce::MidiMessage> offs;
    for (const auto meta : last.midi)
    {
        EXPECT_EQ (meta.samplePosition, 0);
        offs.push_back (meta.getMessage());
    }
    ASSERT_EQ (offs.size(), 2u);   // 60 then 64, in note order
    for (size_t i = 0; i < offs.size(); ++i)
    {
        // Passing false makes JUCE reject a note-on at velocity 0, so only true note-off messages
        // pass.
        EXPECT_TRUE (offs[i].isNoteOff (false));
        EXPECT_EQ (offs[i].getChannel(), 5);
        EXPECT_EQ (offs[i].getNoteNumber(), i == 0 ? 60 : 64);
        EXPECT_EQ (offs[i].getVelocity(), 0);
    }
}

// An empty block must not reach the sink at all, and neither must the destructor when no note is
// held. Audio passes through unchanged.
TEST (HardwareNode, NothingHeldSendsNothingOnDestructionAndBlocksWithoutMidiSendNothing)
{
    auto sink = std::make_unique<RecordingSink>();
    auto log = sink->sent;
    {
        HardwareNode box ("BOX", std::move (sink), 0);
        box.prepareToPlay (kRate, 64);
        auto audio = filled (2, 64, 0.25f);
        juce::MidiBuffer midi;
        box.processBlock (audio, midi);
        EXPECT_EQ (audio.getSample (1, 63), 0.25f);
    }
    EXPECT_TRUE (log->empty());
}

// A null sink is a valid state: the node still takes MIDI and empties the buffer, and audio must
// pass as if it were not there.
TEST (HardwareNode, WithoutASinkPassesAudioAndDropsMidi)
{
    HardwareNode box ("VOLCA", nullptr, 3);
    EXPECT_EQ (box.getName(), "VOLCA");
    EXPECT_TRUE (box.acceptsMidi());
    EXPECT_FALSE (box.producesMidi());
    box.prepareToPlay (kRate, 64);

    juce::AudioBuffer<float> audio (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        // The channels rise in opposite directions, so a swap, a shift or a gain would change some
        // sample.
        audio.setSample (0, i, 0.01f * (float) i);
        audio.setSample (1, i, -0.01f * (float) i);
    }
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    box.processBlock (audio, midi);

    EXPECT_TRUE (midi.isEmpty());
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (audio.getSample (0, i), 0.01f * (float) i);
        EXPECT_EQ (audio.getSample (1, i), -0.01f * (float) i);
    }
}
