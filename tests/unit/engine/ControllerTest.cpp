/*
 * Plays MIDI controller moves into an Engine and checks what they change in the rig. A move
 * reaches handleController straight from the test or through the port hub, the queue and
 * timerCallback. There it either completes a pending learn, drives the target bound to that
 * controller, or falls to the fixed layout of channel 13. The tests read the result from rigTree,
 * the clock, the status texts and the undo history, where moves that follow each other closely
 * share a step. The fixture sets the engine's millisecond clock by hand, so gestures are timed
 * without waiting.
 */
#include "engine/Engine.h"
#include "support/ReadyEngine.h"
#include "support/TestDoubles.h"
#include <gtest/gtest.h>

using namespace vesk::zanjara;
using vesk::test::TestMaker;
using vesk::test::TestPortHub;
using vesk::test::lastLabel;
using vesk::test::entries;

namespace
{

// Builds a rig of two instruments and a MIDI tool. BELL and DRONE take strips 1 and 2; SHIFTER has
// no strip. maker and hub are declared before engine because members are built in that order and
// the engine is handed both.
struct ControllerFixture : ::testing::Test
{
    ControllerFixture()
    {
        engine.prepareFor (48000.0);
        bell = engine.addField (TestMaker::info ("VESK BELL", "INSTRUMENT"));
        shifter = engine.addField (TestMaker::info ("VESK SHIFTER", "MIDI"));
        drone = engine.addField (TestMaker::info ("VESK DRONE", "INSTRUMENT"));
        // BELL's gate to the main out, dug by addField; the learned gate targets name it by uid.
        bellOut = engine.findGate (rig::kAudio, "field:" + bell, rig::kMain)[rig::uid].toString();
        engine.sync();
        engine.msNow = [this] { return now; };
        engine.onStatus = [this] (const juce::String& text) { said.add (text); };
        // Clears the steps of the setup, so that the tests can count entries from zero.
        engine.undoManager.clearUndoHistory();
    }

    // The press-edge table lives for the whole process: every test starts its buttons from below.
    void press (int channel, int cc)
    {
        engine.handleController (channel, cc, 0);
        engine.handleController (channel, cc, 127);
    }

    void link (int channel, int cc, const juce::String& target) { vesk::test::addLink (engine, channel, cc, target); }

    // A return is an ordinary effect field with ret set; it takes the strip after the instruments,
    // here 3.
    juce::String addReturn()
    {
        const auto uid = engine.addField (TestMaker::info ("VESK GAIN", "EFFECT"));
        engine.field (uid).setProperty (rig::ret, true, nullptr);
        return uid;
    }

    double level (const juce::String& uid) const { return engine.field (uid)[rig::level]; }
    double master() const { return engine.rigTree[rig::masterLevel]; }
    int links() const { return engine.rigTree.getChildWithName (rig::LEARN).getNumChildren(); }

    TestMaker maker;
    TestPortHub hub { { "KEYS" }, {} };
    Engine engine { maker, hub };
    juce::String bell, shifter, drone, bellOut;
    double now = 2.0e9;
    juce::StringArray said;
};
} // namespace

TEST_F (ControllerFixture, LearningBindsTheNextMoveAndMovesAnOldBinding)
{
    const double before = master();
    engine.learnTarget = "master";
    engine.handleController (1, 20, 5);
    EXPECT_TRUE (engine.learnTarget.isEmpty());
    EXPECT_EQ (said[0], "MIDI  |  MASTER LEVEL  |  CC 20, CHANNEL 1");
    EXPECT_EQ (master(), before);   // the learning move does nothing else
    ASSERT_EQ (links(), 1);
    // The table index is (channel - 1) * 128 + CC: 20 for channel 1 here, 149 for CC 21 on channel
    // 2 below.
    EXPECT_TRUE (engine.learnTable[20].load());
    EXPECT_FALSE (engine.undoManager.canUndo());

    // The same controller for another target: it drives only that one now.
    engine.learnTarget = "field:" + bell + ":level";
    engine.handleController (1, 20, 5);
    ASSERT_EQ (links(), 1);
    EXPECT_EQ (engine.rigTree.getChildWithName (rig::LEARN).getChild (0)[rig::target].toString(),
               "field:" + bell + ":level");

    // The same target on another controller: the old binding goes.
    engine.learnTarget = "field:" + bell + ":level";
    engine.handleController (2, 21, 5);
    ASSERT_EQ (links(), 1);
    EXPECT_FALSE (engine.learnTable[20].load());
    EXPECT_TRUE (engine.learnTable[128 + 21].load());
    engine.handleController (2, 21, 127);
    // A full 127 sets a level to 1.25, not 1.0.
    EXPECT_EQ (level (bell), 1.25);
    engine.handleController (1, 20, 0);
    // The old controller is unbound, so its 0 does not pull the level down.
    EXPECT_EQ (level (bell), 1.25);

    // Forget and cancel.
    link (3, 9, "master");
    link (4, 9, "master");
    engine.forget ("master");
    EXPECT_EQ (links(), 1);
    EXPECT_FALSE (engine.learnTable[2 * 128 + 9].load());
    engine.learnTarget = "tempo";
    engine.cancelLearn();
    EXPECT_TRUE (engine.learnTarget.isEmpty());
}

TEST_F (ControllerFixture, ABindingOnChannel13TakesTheControllerFromTheFixedLayout)
{
    const auto ret = addReturn();   // strip 3: bell, drone, then the return
    engine.learnTarget = "master";
    engine.handleController (13, 7, 0);
    engine.handleController (13, 7, 127);
    EXPECT_EQ (master(), 1.25);
    // CC 7 would set this return's level in the fixed layout; the binding replaces that use
    // instead of adding to it.
    EXPECT_EQ (level (ret), 1.0);
    engine.handleController (13, 5, 0);   // strip 1 is still the layout's
    EXPECT_EQ (level (bell), 0.0);
}

// The layout runs in rows of eight controllers, one per strip: levels from CC 5, pans from 29,
// SOLO from 37 and MUTE from 45. CC 46 is thus the mute of strip 2, DRONE.
TEST_F (ControllerFixture, FixedLayoutOnChannel13)
{
    const auto ret = addReturn();
    const struct
    {
        int cc, value;
        juce::String uid;
        const juce::Identifier* property;
        double expected;
    } cases[] = {
        { 5, 127, bell, &rig::level, 1.25 },
        { 5, 0, bell, &rig::level, 0.0 },
        { 6, 127, drone, &rig::level, 1.25 },
        { 7, 0, ret, &rig::level, 0.0 },   // returns follow the strips; the MIDI tool has none
        { 29, 64, bell, &rig::pan, 64.0 / 127.0 * 2.0 - 1.0 },
        { 30, 0, drone, &rig::pan, -1.0 },
    };
    for (const auto& c : cases)
    {
        engine.handleController (13, c.cc, c.value);
        // Pan maps 0..127 to -1..1, and 64 gives 0.0079, just right of centre, since the range has
        // no exact middle value.
        EXPECT_NEAR ((double) engine.field (c.uid)[*c.property], c.expected, 1e-6) << c.cc << " " << c.value;
    }
    EXPECT_FALSE (engine.field (shifter).hasProperty (rig::pan));

    // Strips without a field do nothing; nor does a move on another channel.
    const auto before = engine.rigTree.createCopy();
    // Strips 4 and 8 of the level and pan rows, then strip 4's SOLO and strip 8's MUTE; only three
    // strips are in use.
    for (int cc : { 8, 12, 32, 36, 40, 52 })
        press (13, cc);
    engine.handleController (12, 5, 99);
    EXPECT_TRUE (engine.rigTree.isEquivalentTo (before));

    // Buttons: SOLO and MUTE toggled on each press, never undo steps.
    const int steps = entries (engine.undoManager);
    press (13, 37);
    EXPECT_TRUE ((bool) engine.field (bell)[rig::solo]);
    engine.handleController (13, 37, 100);   // still held: no second press
    EXPECT_TRUE ((bool) engine.field (bell)[rig::solo]);
    press (13, 37);
    EXPECT_FALSE ((bool) engine.field (bell)[rig::solo]);
    press (13, 46);
    EXPECT_TRUE ((bool) engine.field (drone)[rig::mute]);
    EXPECT_EQ (entries (engine.undoManager), steps);
}

TEST_F (ControllerFixture, SendsNeedTheirReturn)
{
    auto sendGate = [this] (const juce::String& from, const juce::String& to)
    { return engine.findGate (rig::kAudio, "field:" + from, "field:" + to); };

    const auto gatesNow = [this] { return engine.rigTree.getChildWithName (rig::GATES).getNumChildren(); };
    const int added = gatesNow();
    // CC 13 to 20 send to the first return and 21 to 28 to the second. With no return they must
    // not dig anything.
    for (int cc = 13; cc <= 28; ++cc)
        engine.handleController (13, cc, 100);
    EXPECT_EQ (gatesNow(), added);

    const auto ret = addReturn();
    const int gates = gatesNow();
    for (int cc = 21; cc <= 28; ++cc)
        engine.handleController (13, cc, 100);
    // There is still only one return, so the second row has nowhere to send.
    EXPECT_EQ (gatesNow(), gates);

    engine.handleController (13, 13, 64);
    EXPECT_NEAR ((double) sendGate (bell, ret)[rig::amount], 64.0 / 127.0, 1e-6);
    EXPECT_EQ (gatesNow(), gates + 1);
    engine.handleController (13, 15, 64);   // strip 3 is the return itself
    EXPECT_EQ (gatesNow(), gates + 1);

    // A send that would close a loop is ignored: return 2 already runs into return 1 (strip 3).
    const auto second = addReturn();
    ASSERT_TRUE (engine.addGate (rig::kAudio, "field:" + second, "field:" + ret).isNotEmpty());
    const int dug = gatesNow();
    // CC 23 is strip 3 in the second row: return 1 into return 2. addGate would accept that circle
    // as a loop gate, but a controller move must not start one.
    engine.handleController (13, 21 + 2, 90);
    EXPECT_EQ (gatesNow(), dug);
    EXPECT_FALSE (sendGate (ret, second).isValid());
}

TEST_F (ControllerFixture, LearnedTargets)
{
    link (1, 1, "tempo");
    link (1, 2, "field:" + bell + ":mute");
    link (1, 3, "gate:" + bellOut + ":on");
    link (1, 4, "field:" + drone + ":pan");
    link (1, 5, "gate:" + bellOut + ":amount");
    link (1, 6, "macro:2");
    link (1, 7, "field:" + shifter + ":on");
    link (1, 8, "nothing:at:all");

    engine.handleController (1, 1, 0);
    EXPECT_EQ ((double) engine.rigTree[rig::tempo], 60.0);
    engine.handleController (1, 1, 127);
    // The tempo is 60 plus the value, one BPM a step, so 127 gives 187.
    EXPECT_EQ ((double) engine.rigTree[rig::tempo], 187.0);

    // A button toggles once per press: 0, 127, 127, 0, 127 is two presses.
    juce::Array<bool> seen;
    for (int v : { 0, 127, 127, 0, 127 })
    {
        engine.handleController (1, 2, v);
        seen.add ((bool) engine.field (bell)[rig::mute]);
    }
    // The first 0 only arms the button, the second 127 is the same press held down, and the second
    // 0 changes nothing until the next press.
    EXPECT_EQ (seen, juce::Array<bool> ({ false, true, true, true, false }));

    press (1, 3);
    EXPECT_FALSE ((bool) engine.gate (bellOut)[rig::on]);
    // Unlike a strip's SOLO or MUTE, closing a gate is an undo step with its own label.
    EXPECT_EQ (lastLabel (engine.undoManager), "CLOSE BELL > MAIN OUT");

    engine.handleController (1, 4, 127);
    EXPECT_EQ ((double) engine.field (drone)[rig::pan], 1.0);
    engine.handleController (1, 5, 0);
    EXPECT_EQ ((double) engine.gate (bellOut)[rig::amount], 0.0);
    engine.handleController (1, 6, 127);
    EXPECT_EQ (engine.macroValue (2), 1.0f);

    // A missing `on` reads as off: the toggle switches it on.
    engine.field (shifter).removeProperty (rig::on, nullptr);
    press (1, 7);
    EXPECT_TRUE ((bool) engine.field (shifter)[rig::on]);

    const auto before = engine.rigTree.createCopy();
    press (1, 8);
    EXPECT_TRUE (engine.rigTree.isEquivalentTo (before));
}

TEST_F (ControllerFixture, AGestureIsOneStepAndNeverJoinsAnotherStep)
{
    link (1, 7, "master");
    // Thirteen moves over 3 s make one step: the 250 ms since the last move counts, not the time
    // since the first.
    for (int t = 0; t <= 3000; t += 250)
    {
        now = 2.0e9 + t;
        engine.handleController (1, 7, t / 30);
    }
    EXPECT_EQ (entries (engine.undoManager), 1);
    EXPECT_EQ (lastLabel (engine.undoManager), "MASTER LEVEL");

    now += 1500.0;
    engine.handleController (1, 7, 10);
    EXPECT_EQ (entries (engine.undoManager), 2);

    // A step opened elsewhere in between: the next move starts its own, within the second or not.
    engine.setFieldOn (bell, false);
    now += 100.0;
    engine.handleController (1, 7, 20);
    EXPECT_EQ (lastLabel (engine.undoManager), "MASTER LEVEL");
    EXPECT_EQ (entries (engine.undoManager), 4);
    engine.undoManager.undo();
    EXPECT_FALSE ((bool) engine.field (bell)[rig::on]);   // that step kept to itself

    // A step opened but not yet written into is not joined either.
    engine.handleController (1, 7, 30);
    // A label alone with no edit behind it; the next move must still name its own step rather than
    // write under OTHER.
    Engine::step (engine.undoManager, "OTHER");
    now += 100.0;
    engine.handleController (1, 7, 40);
    EXPECT_EQ (lastLabel (engine.undoManager), "MASTER LEVEL");

    // After an undo the next move is a named step of its own.
    now += 100.0;
    engine.handleController (1, 7, 50);
    engine.undoManager.undo();
    now += 100.0;
    // Still close in time to the last move, but the step it would join has been undone.
    engine.handleController (1, 7, 60);
    EXPECT_EQ (lastLabel (engine.undoManager), "MASTER LEVEL");

    // The fixed layout keeps its own clock, under the same rule.
    const int steps = entries (engine.undoManager);
    for (int t = 0; t < 5; ++t)
    {
        now += 200.0;
        engine.handleController (13, 5, t * 20);
    }
    EXPECT_EQ (entries (engine.undoManager), steps + 1);
    EXPECT_EQ (lastLabel (engine.undoManager), "BELL LEVEL");
    engine.setGateAmount (bellOut, 0.3f, true);
    now += 200.0;
    engine.handleController (13, 5, 1);
    EXPECT_EQ (lastLabel (engine.undoManager), "BELL LEVEL");
    // One for the strip gesture, one for the gate amount, one for the move after it.
    EXPECT_EQ (entries (engine.undoManager), steps + 3);

    // A move that writes nothing (a send with no return) never takes the step on top for its own.
    now += 2000.0;
    engine.setGateAmount (bellOut, 0.6f, true);
    engine.handleController (13, 13, 50);
    now += 100.0;
    engine.handleController (13, 5, 2);
    EXPECT_EQ (lastLabel (engine.undoManager), "BELL LEVEL");
    // Widened from float like the stored value, as 0.6f is not equal to the double 0.6.
    EXPECT_EQ ((double) engine.gate (bellOut)[rig::amount], (double) 0.6f);
}

TEST_F (ControllerFixture, PreviousAndNextStoredScene)
{
    engine.rigTree.setProperty (rig::sceneBars, -1.0, nullptr);
    press (13, 56);
    EXPECT_EQ (engine.currentScene, 0);   // nothing stored

    for (int slot : { 2, 5, 7 })
        engine.storeScene (slot);
    // CC 56 is next and 53 is previous, both wrapping round the stored scenes 2, 5 and 7. Scene 3
    // is not stored, so next takes the first, 2, and previous the last, 7, rather than the nearest
    // by number.
    const struct
    {
        int current, cc, recalled;
    } cases[] = { { 7, 56, 2 }, { 7, 53, 5 }, { 3, 56, 2 }, { 3, 53, 7 }, { 2, 53, 7 }, { 5, 56, 7 } };
    for (const auto& c : cases)
    {
        engine.currentScene = c.current;
        press (13, c.cc);
        EXPECT_EQ (engine.currentScene, c.recalled) << c.current << " " << c.cc;
    }

    link (1, 9, "scene:5");
    engine.field (bell).setProperty (rig::level, 0.1, nullptr);
    press (1, 9);
    EXPECT_EQ (engine.currentScene, 5);
    EXPECT_EQ (level (bell), 1.0);
}

TEST_F (ControllerFixture, PlayStopAndRec)
{
    press (13, 54);
    EXPECT_EQ (engine.clock.playRequest.load(), 1);
    EXPECT_EQ (engine.clock.locateRequest.load(), 0.0);
    // No block is processed here, so the test takes the request itself, then sets playing to make
    // the next press a stop.
    engine.clock.playRequest.store (-1);
    engine.clock.playing.store (true);
    link (1, 10, "play");
    press (1, 10);
    EXPECT_EQ (engine.clock.playRequest.load(), 0);
    engine.clock.playing.store (false);

    press (13, 55);
    // takeState: 0 idle, 1 waiting to record, 2 recording, 3 stopping at the bar line.
    EXPECT_EQ (engine.takeState.load(), 1);
    const auto folder = engine.currentTake;
    EXPECT_TRUE (folder.getFileName().startsWith ("NEW RIG "));
    press (13, 55);
    EXPECT_EQ (engine.takeState.load(), 0);
    EXPECT_EQ (said.strings.getLast(), "REC  |  CANCELLED");
    EXPECT_FALSE (folder.exists());

    // Recording: the first press stops at the next bar line, a second does nothing more.
    engine.takeState.store (2);
    link (1, 11, "rec");
    press (1, 11);
    EXPECT_EQ (engine.takeState.load(), 3);
    press (13, 55);
    EXPECT_EQ (engine.takeState.load(), 3);
    // Back to idle, as no take is really running when the engine is destroyed.
    engine.takeState.store (0);
}

TEST_F (ControllerFixture, MovesArriveThroughTheQueueOnTheTimer)
{
    ASSERT_TRUE (hub.listening.contains ("KEYS"));
    hub.inject ("KEYS", juce::MidiMessage::controllerEvent (13, 5, 0));
    hub.inject ("KEYS", juce::MidiMessage::controllerEvent (13, 6, 127));
    EXPECT_EQ (level (bell), 1.0);
    engine.timerCallback();
    EXPECT_EQ (level (bell), 0.0);
    EXPECT_EQ (level (drone), 1.25);
    EXPECT_EQ (engine.ccFifo.getNumReady(), 0);

    // A controller moved while a macro is armed maps that control.
    engine.armMacroMap (1);
    hub.inject ("KEYS", juce::MidiMessage::controllerEvent (13, 29, 0));
    engine.timerCallback();
    // The move goes through the fixed layout to find its control: CC 29 is strip 1's pan.
    EXPECT_EQ (engine.macroTargets (1), juce::StringArray ("field:" + bell + ":pan"));

    // Nonsense from a caller is ignored.
    const auto before = engine.rigTree.createCopy();
    // Channels outside 1 to 16 and controllers outside 0 to 127. Unchecked, channel 13 with CC 128
    // would index the slot of channel 14, CC 0.
    const int bad[][2] = { { 0, 5 }, { 17, 5 }, { 13, -1 }, { 13, 128 } };
    for (const auto& b : bad)
        engine.handleController (b[0], b[1], 127);
    EXPECT_TRUE (engine.rigTree.isEquivalentTo (before));
}

// Names come from the rig where it has them: the product without its VESK prefix, a macro's own
// name or else its number. An unknown field control reads as LEVEL, a missing field or gate leaves
// its name empty, and an unknown target is shown in capitals.
TEST_F (ControllerFixture, DescribeTarget)
{
    const auto uid = engine.findGate (rig::kAudio, "field:" + bell, rig::kMain)[rig::uid].toString();
    engine.field (bell).setProperty (rig::product, "VESK NIMRA", nullptr);
    engine.macroTree (2, true).setProperty (rig::name, "SWELL", nullptr);
    const struct
    {
        juce::String target, text;
    } cases[] = {
        { "tempo", "TEMPO" },
        { "master", "MASTER LEVEL" },
        { "rec", "REC" },
        { "play", "PLAY / STOP" },
        { "macro:2", "SWELL" },
        { "macro:4", "MACRO 4" },
        { "scene:3", "SCENE 3" },
        { "scene:x1", "SCENE x1" },
        { "gate:" + uid + ":on", "GATE NIMRA > MAIN OUT OPEN / CLOSE" },
        { "gate:" + uid + ":amount", "GATE NIMRA > MAIN OUT AMOUNT" },
        { "field:" + bell + ":solo", "NIMRA SOLO" },
        { "field:" + bell + ":on", "NIMRA ON / OFF" },
        { "field:" + bell + ":pan", "NIMRA PAN" },
        { "field:" + bell + ":mute", "NIMRA MUTE" },
        { "field:" + bell + ":level", "NIMRA LEVEL" },
        { "field:" + bell + ":loud", "NIMRA LEVEL" },
        { "field:gone:level", " LEVEL" },
        { "gate:gone:on", "GATE  OPEN / CLOSE" },
        { "weird:thing", "WEIRD:THING" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (engine.describeTarget (c.target), c.text) << c.target;
}
