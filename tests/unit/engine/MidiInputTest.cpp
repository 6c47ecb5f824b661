/*
 * Injects messages through a fake port hub and checks where the engine sends them: to the input
 * node of a port and the shared "all" node, to the clock, or to the stores for program changes,
 * controllers and the next note. The route depends on state that each test sets up first: whether
 * the engine is prepared, which port is followed and whether a callback is waiting. Input nodes
 * are read by running a block on them, and timerCallback is called by hand to move captured values
 * onwards.
 */
#include "engine/Engine.h"
#include "engine/RiverIn.h"
#include "support/TestDoubles.h"
#include <gtest/gtest.h>

using namespace vesk::zanjara;
using vesk::test::TestMaker;
using vesk::test::TestPortHub;

namespace
{
// KEYS has an input node of its own; CLOCKPORT is switched OFF (no node, heard only when followed).
struct MidiInputFixture : ::testing::Test
{
    // The port is added to the tree before sync, which brings the engine in line with the rig.
    MidiInputFixture()
    {
        juce::ValueTree port (rig::PORT);
        port.setProperty (rig::dir, "in", nullptr).setProperty (rig::name, "CLOCKPORT", nullptr).setProperty (rig::on, false, nullptr);
        engine.rigTree.getChildWithName (rig::PORTS).appendChild (port, nullptr);
        engine.sync();
    }

    // The property alone is not enough: sync has to follow it. An empty name means that no port is
    // followed.
    void follow (const juce::String& port)
    {
        engine.rigTree.setProperty (rig::follow, port, nullptr);
        engine.sync();
    }

    // Counts the events one block releases from an input node. Reading empties the queue, so a
    // second call sees newer messages only. A key without a node makes at() throw, which fails the
    // test.
    int queued (const juce::String& key)
    {
        auto* node = engine.riverInByPort.at (key);
        juce::AudioBuffer<float> audio (0, 512);
        juce::MidiBuffer midi;
        node->processBlock (audio, midi);
        return midi.getNumEvents();
    }

    // A refused injection fails the test, but ASSERT_TRUE only leaves this helper, so the calling
    // test goes on.
    void send (const juce::String& port, const juce::MidiMessage& m) { ASSERT_TRUE (hub.inject (port, m)); }

    // The engine is built from maker and hub, so they are declared first and destroyed after it.
    TestMaker maker;
    TestPortHub hub { { "KEYS", "CLOCKPORT", "OTHER" }, {} };
    Engine engine { maker, hub };
};
} // namespace

TEST_F (MidiInputFixture, NotesReachThePortNodeAndTheEveryInputNodeOnlyWhilePrepared)
{
    send ("KEYS", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    EXPECT_EQ (queued ("KEYS"), 0);   // not prepared: nothing is queued

    engine.prepareToPlay (48000.0, 512);
    send ("KEYS", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    // One message goes into two separate queues: draining this one leaves the copy in "all" for
    // the next line.
    EXPECT_EQ (queued ("KEYS"), 1);
    EXPECT_EQ (queued ("all"), 1);

    engine.releaseResources();
    send ("KEYS", juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100));
    EXPECT_EQ (queued ("KEYS"), 0);
    EXPECT_EQ (queued ("all"), 0);
}

// Following makes the engine listen to a port that is switched off, but its notes must not slip
// into the rig through the "all" node.
TEST_F (MidiInputFixture, APortWithoutItsOwnNodeFeedsNeither)
{
    engine.prepareToPlay (48000.0, 512);
    follow ("CLOCKPORT");
    EXPECT_TRUE (hub.listening.contains ("CLOCKPORT"));
    EXPECT_EQ (engine.riverInByPort.count ("CLOCKPORT"), 0u);
    send ("CLOCKPORT", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    EXPECT_EQ (queued ("all"), 0);
}

// KEYS is both followed and has a node, so these messages are heard and could reach the queues,
// yet none may. 0xfe is active sensing.
TEST_F (MidiInputFixture, ClockAndTransportNeverEnterTheRig)
{
    engine.prepareToPlay (48000.0, 512);
    follow ("KEYS");
    const juce::MidiMessage transport[] = { juce::MidiMessage::midiClock(), juce::MidiMessage::midiStart(),
                                            juce::MidiMessage::midiContinue(), juce::MidiMessage::midiStop(),
                                            juce::MidiMessage::songPositionPointer (16),
                                            juce::MidiMessage (0xfe) };
    for (const auto& m : transport)
        send ("KEYS", m);
    EXPECT_EQ (queued ("KEYS"), 0);
    EXPECT_EQ (queued ("all"), 0);
}

// Song position counts sixteenths, so 16 becomes 16 / 4 = 4.0 quarter notes, and the next tick
// anchors there. Stop sets the anchor back to -1, and Start asks for position 0. In playRequest, 1
// means play, 0 stop and -1 no request.
TEST_F (MidiInputFixture, OnlyTheFollowedPortDrivesTheTransport)
{
    follow ("CLOCKPORT");
    send ("KEYS", juce::MidiMessage::midiStart());
    send ("KEYS", juce::MidiMessage::midiClock());
    EXPECT_EQ (engine.clock.playRequest.load(), -1);
    EXPECT_EQ (engine.clock.anchorPpq.load(), -1.0);

    send ("CLOCKPORT", juce::MidiMessage::songPositionPointer (16));
    EXPECT_EQ (engine.clock.locateRequest.load(), 4.0);
    send ("CLOCKPORT", juce::MidiMessage::midiClock());
    EXPECT_EQ (engine.clock.anchorPpq.load(), 4.0);
    send ("CLOCKPORT", juce::MidiMessage::midiStop());
    EXPECT_EQ (engine.clock.playRequest.load(), 0);
    EXPECT_EQ (engine.clock.anchorPpq.load(), -1.0);
    send ("CLOCKPORT", juce::MidiMessage::midiContinue());
    EXPECT_EQ (engine.clock.playRequest.load(), 1);
    send ("CLOCKPORT", juce::MidiMessage::midiStart());
    EXPECT_EQ (engine.clock.locateRequest.load(), 0.0);
    EXPECT_EQ (engine.clock.ticks, 0);
}

TEST_F (MidiInputFixture, NextNoteIsCapturedOnlyForAWaitingCallback)
{
    send ("KEYS", juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90));
    EXPECT_EQ (engine.nextNote.load(), -1);   // nobody waits

    int heard = -1;
    {
        // The callback is set under midiLock; the braces release the lock before the next message
        // is sent.
        const juce::ScopedLock sl (engine.midiLock);
        engine.onNextNote = [&heard] (int note) { heard = note; };
    }
    send ("KEYS", juce::MidiMessage::noteOn (1, 65, (juce::uint8) 0));   // velocity 0 is a note-off
    EXPECT_EQ (engine.nextNote.load(), -1);
    send ("KEYS", juce::MidiMessage::noteOn (1, 66, (juce::uint8) 90));
    EXPECT_EQ (engine.nextNote.load(), 66);

    // The message itself left the number in nextNote; after the timer has run, the callback has
    // received it.
    engine.timerCallback();
    EXPECT_EQ (heard, 66);
    EXPECT_FALSE ((bool) engine.onNextNote);   // one shot
}

// Neither kind waits for prepareToPlay, nor needs the port to have an input node.
TEST_F (MidiInputFixture, ProgramChangesAndControllersAreCapturedEvenUnprepared)
{
    follow ("CLOCKPORT");
    send ("CLOCKPORT", juce::MidiMessage::programChange (1, 3));   // followed, no input node of its own
    EXPECT_EQ (engine.programRequest.load(), 3);

    send ("KEYS", juce::MidiMessage::controllerEvent (13, 7, 100));
    ASSERT_EQ (engine.ccFifo.getNumReady(), 1);
    const auto& entry = engine.ccQueue[0];
    EXPECT_EQ (entry.channel, 13);
    EXPECT_EQ (entry.controller, 7);
    EXPECT_EQ (entry.value, 100);
}

// A 512-slot juce::AbstractFifo keeps one slot free to tell full from empty, so it holds 511. The
// other 89 of the 600 messages are lost without blocking the sender.
TEST_F (MidiInputFixture, ControllerBurstBeyondTheQueueIsDropped)
{
    for (int i = 0; i < 600; ++i)
        send ("KEYS", juce::MidiMessage::controllerEvent (1, 1, i % 128));
    EXPECT_EQ (engine.ccFifo.getNumReady(), 511);
}

TEST_F (MidiInputFixture, FollowedTempoIsWrittenBackWithoutAnUndoStep)
{
    follow ("CLOCKPORT");
    // Starts from an empty history, so canUndo can only turn true through the tempo write.
    engine.undoManager.clearUndoHistory();
    engine.clock.tempo = 126.4;
    engine.timerCallback();
    EXPECT_DOUBLE_EQ ((double) engine.rigTree[rig::tempo], 126.4);
    EXPECT_FALSE (engine.undoManager.canUndo());

    // With no port followed, the clock's tempo is no longer copied, and the rig keeps 126.4.
    follow ("");
    engine.clock.tempo = 140.0;
    engine.timerCallback();
    EXPECT_DOUBLE_EQ ((double) engine.rigTree[rig::tempo], 126.4);
}
