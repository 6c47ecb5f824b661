/*
 * Checks the nodes at both ends of the MIDI path: one sends notes, clock ticks and transport
 * messages to a sink, the other releases queued input into the graph. Output tests put requests on
 * a shared clock and step it block by block, while a recording sink keeps each call. At 24 ticks
 * per quarter note, 120 BPM and 48000 Hz, a tick lasts 1000 samples, which the expected positions
 * build on. Input tests queue messages in the collector, then run a block and look at what is left
 * after learned controllers are dropped.
 */
#include "engine/Clock.h"
#include "engine/Outlet.h"
#include "engine/RiverIn.h"
#include "support/TestDoubles.h"
#include <gtest/gtest.h>
#include <array>

using vesk::test::RecordingSink;
using vesk::zanjara::Clock;
using vesk::zanjara::Outlet;
using vesk::zanjara::RiverIn;

namespace
{
// A sent message with its position in the block, taken out of the sink call that carried it.
struct Event
{
    juce::MidiMessage message;
    int sample = 0;
};

/** An output node over a clock at 120 BPM and 48000 Hz, driven block by block as the engine does. */
class OutletFixture : public ::testing::Test
{
protected:
    OutletFixture()
    {
        clock.rate = 48000.0;
        clock.tempo = 120.0;
        make();
    }

    // The list is shared with the sink, so it can still be read after the outlet is destroyed; the
    // tests of held notes need that. Clock sending is switched on here, and tests about notes
    // alone switch it off again.
    void make()
    {
        sent = std::make_shared<std::vector<RecordingSink::Sent>>();
        outlet = std::make_unique<Outlet> ("SYNTH", clock, std::make_unique<RecordingSink> (sent));
        outlet->prepareToPlay (48000.0, 512);
        outlet->clock = true;
    }

    /** One block: the transport's preparation, the node, the transport's advance. Returns what was sent. */
    std::vector<Event> block (int n = 512, juce::MidiBuffer midi = {})
    {
        // The list grows over the whole test, so this index marks where the calls of this block
        // begin.
        const auto before = sent->size();
        // The order matters: prepareBlock takes up the play and locate requests, the node then
        // reads the clock, and only afterwards may advance move it on.
        clock.prepareBlock (n);
        juce::AudioBuffer<float> audio (0, n);
        outlet->processBlock (audio, midi);
        // The node has to take the events out of the buffer once they are sent.
        EXPECT_TRUE (midi.isEmpty());
        clock.advance();
        std::vector<Event> events;
        for (auto i = before; i < sent->size(); ++i)
            for (const auto meta : (*sent)[i].midi)
                events.push_back ({ meta.getMessage(), meta.samplePosition });
        return events;
    }

    // Keeps the whole status byte, channel included, so 0x90 stands for a note-on on channel 1
    // only.
    static std::vector<int> statuses (const std::vector<Event>& events)
    {
        std::vector<int> s;
        for (const auto& e : events)
            s.push_back (e.message.getRawData()[0]);
        return s;
    }

    // Declared before the outlet that is built on it, so it is destroyed after it.
    Clock clock;
    std::shared_ptr<std::vector<RecordingSink::Sent>> sent;
    std::unique_ptr<Outlet> outlet;
};

using Statuses = std::vector<int>;
} // namespace

TEST_F (OutletFixture, StartsAtTheTopWithStartThenTickZero)
{
    EXPECT_EQ (outlet->getName(), "MIDI OUT SYNTH");
    clock.playRequest = 1;
    // Both messages fall on sample 0, and Start must come first: a receiver takes the first tick
    // after it as the beat.
    const auto first = block();
    EXPECT_EQ (statuses (first), (Statuses { 0xfa, 0xf8 }));
    EXPECT_EQ (first[1].sample, 0);

    // 24000 samples per quarter note: tick 1 at transport sample 1000, in the second block at 488.
    const auto second = block();
    ASSERT_EQ (statuses (second), (Statuses { 0xf8 }));
    EXPECT_EQ (second[0].sample, 488);
}

// 100 blocks of 480 make 48000 samples, hence 48 ticks. Ticks and block edges do not line up: tick
// 1 at 1000 falls in the third block, which begins at 960, at offset 40. A rounding error carried
// from block to block would show up here.
TEST_F (OutletFixture, TicksLandOnEveryThousandthSampleAcrossBlocks)
{
    clock.playRequest = 1;
    std::vector<int64_t> at;
    for (int b = 0; b < 100; ++b)   // one second in blocks of 480: two quarter notes
    {
        const int64_t start = b * 480;
        for (const auto& e : block (480))
            if (e.message.getRawData()[0] == 0xf8)
                at.push_back (start + e.sample);
    }
    ASSERT_EQ (at.size(), 48u);
    for (size_t i = 0; i < at.size(); ++i)
        EXPECT_EQ (at[i], (int64_t) i * 1000) << "tick " << i;
}

// Position 8.0 in quarter notes is 32 sixteenths, 0x20 in the low 7 bits and 0 in the high ones.
// It is also tick 8 * 24 = 192. Away from the top, Continue takes the place of Start, and the
// position has to precede it.
TEST_F (OutletFixture, StartingLaterSendsSongPositionAndContinue)
{
    clock.locateRequest = 8.0;
    clock.playRequest = 1;
    const auto events = block();
    ASSERT_EQ (statuses (events), (Statuses { 0xf2, 0xfb, 0xf8 }));
    EXPECT_EQ (events[0].message.getRawData()[1], 0x20);
    EXPECT_EQ (events[0].message.getRawData()[2], 0x00);
    EXPECT_EQ (events[2].sample, 0);   // tick 192 falls on the block's start
}

TEST_F (OutletFixture, SongPositionHoldsAtItsLastValueInsteadOfWrapping)
{
    clock.locateRequest = 5000.0;   // 20000 sixteenths: more than 14 bits
    clock.playRequest = 1;
    const auto events = block();
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events[0].message.getRawData()[0], 0xf2);
    // Simply cutting 20000 to 14 bits would give 3616 and send the receiver to a wrong place;
    // 16383 is the highest value the message can carry.
    EXPECT_EQ (events[0].message.getSongPositionPointerMidiBeat(), 16383);
}

// A jump to 2.5 quarter notes is 10 sixteenths. While stopped, a jump sends nothing, since the
// next start sends its own position.
TEST_F (OutletFixture, LocateSendsSongPositionOnlyWhilePlaying)
{
    clock.playRequest = 1;
    block();
    clock.locateRequest = 2.5;
    const auto playing = block();
    ASSERT_GE (playing.size(), 1u);
    EXPECT_EQ (playing[0].message.getRawData()[0], 0xf2);
    EXPECT_EQ (playing[0].message.getSongPositionPointerMidiBeat(), 10);

    // The stop gets a block of its own, so that its Stop message is not counted in the check
    // below.
    clock.playRequest = 0;
    block();
    clock.locateRequest = 4.0;
    EXPECT_TRUE (block().empty());
}

// A receiver that was started gets exactly one Stop, whether the transport halts or the clock is
// taken away from the output.
TEST_F (OutletFixture, StopAndTakingTheClockAway)
{
    clock.playRequest = 1;
    block();
    clock.playRequest = 0;
    EXPECT_EQ (statuses (block()), (Statuses { 0xfc }));
    EXPECT_TRUE (block().empty());   // stopped: no ticks

    // CLOCK off while playing: one Stop, then silence.
    clock.playRequest = 1;
    block();
    outlet->clock = false;
    EXPECT_EQ (statuses (block()), (Statuses { 0xfc }));
    EXPECT_TRUE (block().empty());

    // CLOCK off while stopped: nothing.
    outlet->clock = true;
    // What this block sends is not checked; it only brings the transport to rest before the clock
    // flag goes.
    clock.playRequest = 0;
    block();
    outlet->clock = false;
    EXPECT_TRUE (block().empty());
}

// Here both reasons fall into one block. The node cannot go by its current flag alone: it must
// know that it has started the receiver, and still send one Stop, not two.
TEST_F (OutletFixture, ClockTakenAwayInTheBlockThatStopsStillStopsTheReceiver)
{
    clock.playRequest = 1;
    block();
    clock.playRequest = 0;
    outlet->clock = false;
    EXPECT_EQ (statuses (block()), (Statuses { 0xfc }));
}

// At sample 0 the clock messages must precede the note, so that the receiver is running when it
// arrives. Everything leaves in a single sink call that carries the node's lateness as its delay.
TEST_F (OutletFixture, NotesFollowTheClockAndCarryTheLateness)
{
    outlet->late = 12.5;
    clock.playRequest = 1;
    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    notes.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 300);
    const auto events = block (512, notes);
    ASSERT_EQ (statuses (events), (Statuses { 0xfa, 0xf8, 0x90, 0x90 }));
    EXPECT_EQ (events[3].sample, 300);
    ASSERT_EQ (sent->size(), 1u);
    EXPECT_DOUBLE_EQ (sent->back().delayMs, 12.5);
    EXPECT_DOUBLE_EQ (sent->back().rate, 48000.0);
}

TEST_F (OutletFixture, WithoutClockOnlyWhatArrivesIsSent)
{
    outlet->clock = false;
    clock.playRequest = 1;
    EXPECT_TRUE (block().empty());
    EXPECT_TRUE (sent->empty());   // nothing to send, no call
}

// Destroying the node must release what still sounds. Of the notes played, 40 on channel 3 and 20
// and 70 on channel 1 are left. They are ended by channel and then by note, not in the order
// played.
TEST_F (OutletFixture, HeldNotesEndWhenTheOutputGoes)
{
    outlet->clock = false;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (3, 40, (juce::uint8) 90), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 70, (juce::uint8) 90), 1);
    midi.addEvent (juce::MidiMessage::noteOn (1, 20, (juce::uint8) 90), 2);
    midi.addEvent (juce::MidiMessage::noteOn (2, 50, (juce::uint8) 90), 3);
    midi.addEvent (juce::MidiMessage::noteOff (2, 50), 4);                  // ended by a note-off
    midi.addEvent (juce::MidiMessage::noteOn (3, 41, (juce::uint8) 90), 5);
    const juce::uint8 zeroVelocity[] = { 0x92, 41, 0 };                     // ended by velocity 0
    midi.addEvent (zeroVelocity, 3, 6);
    block (512, midi);
    // A delay is set so that the zero below shows the final note-offs are sent without it.
    outlet->late = 30.0;
    const auto before = sent->size();

    outlet.reset();
    // All remaining note-offs travel in one call.
    ASSERT_EQ (sent->size(), before + 1);
    const auto& last = sent->back();
    EXPECT_DOUBLE_EQ (last.delayMs, 0.0);
    std::vector<std::array<int, 4>> offs;
    for (const auto meta : last.midi)
        offs.push_back ({ meta.data[0], meta.data[1], meta.data[2], meta.samplePosition });
    const std::vector<std::array<int, 4>> expected { { 0x80, 20, 0, 0 }, { 0x80, 70, 0, 0 }, { 0x82, 40, 0, 0 } };
    EXPECT_EQ (offs, expected);
}

TEST_F (OutletFixture, NothingHeldSendsNothingOnTheWayOut)
{
    outlet->clock = false;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 10);
    block (512, midi);
    const auto before = sent->size();
    outlet.reset();
    EXPECT_EQ (sent->size(), before);
}

// A missing sink must stop neither the processing nor the clean-up: the note is still recorded as
// sounding, and the node is destroyed while it is held. A rate of 0 is replaced by 44100.
TEST (Outlet, RunsAndEndsWithoutASink)
{
    Clock clock;
    auto outlet = std::make_unique<Outlet> ("GONE", clock, nullptr);
    outlet->prepareToPlay (0.0, 512);   // a device without a rate
    EXPECT_DOUBLE_EQ (outlet->rate, 44100.0);
    outlet->clock = true;
    clock.playRequest = 1;
    clock.prepareBlock (512);
    juce::AudioBuffer<float> audio (0, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
    outlet->processBlock (audio, midi);
    // The first index is the channel counted from zero, the second the note.
    EXPECT_TRUE (outlet->sounding[0][60]);
    outlet.reset();
}

namespace
{
/** An input node fed as the engine's MIDI callback feeds it. */
struct RiverInFixture : public ::testing::Test
{
    RiverInFixture()
    {
        // Before C++20 a default-made atomic holds no defined value, so every flag is stored once
        // before it is read.
        for (auto& entry : table)
            entry.store (false);
        // The node receives a bare pointer; the table stays with the fixture and has to outlive
        // its use.
        river.learnTable = table.data();
        river.prepareToPlay (48000.0, 512);
    }

    // Runs one block on a buffer that already holds a note. The node has to replace that content,
    // so the stray note must not turn up in the result.
    std::vector<juce::MidiMessage> block (int n = 512)
    {
        juce::AudioBuffer<float> audio (0, n);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 1), 0);   // the graph's leftovers
        river.processBlock (audio, midi);
        std::vector<juce::MidiMessage> got;
        for (const auto meta : midi)
        {
            EXPECT_GE (meta.samplePosition, 0);
            EXPECT_LT (meta.samplePosition, n);
            got.push_back (meta.getMessage());
        }
        return got;
    }

    // One flag for each channel and controller, found at (channel - 1) * 128 + controller.
    // Declared before the node, so it is destroyed after it.
    std::array<std::atomic<bool>, 16 * 128> table;
    RiverIn river { "KEYS" };
};
} // namespace

TEST_F (RiverInFixture, DropsLearnedControllersOnTheirChannelOnly)
{
    EXPECT_EQ (river.getName(), "MIDI IN KEYS");
    // Index 4 * 128 + 74 = 586. The messages below each differ from the learned one in a single
    // respect, the channel, the controller or the kind of message, except for the first, which
    // alone is dropped.
    table[(5 - 1) * 128 + 74] = true;
    // A juce::MidiMessageCollector places messages by their time stamp and expects one that is not
    // zero, hence the stamping.
    river.collector.addMessageToQueue (vesk::test::stamped (juce::MidiMessage::controllerEvent (5, 74, 10)));
    river.collector.addMessageToQueue (vesk::test::stamped (juce::MidiMessage::controllerEvent (6, 74, 20)));
    river.collector.addMessageToQueue (vesk::test::stamped (juce::MidiMessage::controllerEvent (5, 75, 30)));
    river.collector.addMessageToQueue (vesk::test::stamped (juce::MidiMessage::noteOn (5, 74, (juce::uint8) 99)));
    river.collector.addMessageToQueue (vesk::test::stamped (juce::MidiMessage::programChange (5, 74)));

    const auto got = block();
    ASSERT_EQ (got.size(), 4u);
    EXPECT_TRUE (got[0].isController() && got[0].getChannel() == 6 && got[0].getControllerValue() == 20);
    EXPECT_TRUE (got[1].isController() && got[1].getControllerNumber() == 75);
    EXPECT_TRUE (got[2].isNoteOn() && got[2].getNoteNumber() == 74);
    EXPECT_TRUE (got[3].isProgramChange());

    EXPECT_TRUE (block().empty());   // released once
}

TEST_F (RiverInFixture, WithoutATableNothingIsDropped)
{
    river.learnTable = nullptr;
    // Slot 0 is channel 1, controller 0, the very message sent next; it passes only because the
    // node no longer has the table.
    table[0] = true;
    river.collector.addMessageToQueue (vesk::test::stamped (juce::MidiMessage::controllerEvent (1, 0, 1)));
    EXPECT_EQ (block().size(), 1u);
}

// Messages queued under the old rate must not come out after a new preparation.
TEST_F (RiverInFixture, PreparingAgainEmptiesTheQueue)
{
    river.collector.addMessageToQueue (vesk::test::stamped (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 99)));
    river.prepareToPlay (44100.0, 256);
    EXPECT_TRUE (block (256).empty());
}
