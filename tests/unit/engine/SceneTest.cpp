/*
 * Checks how the engine stores the mix as a scene and brings it back at once, on the next bar or
 * blended over a number of bars. The tests write values with mix, store and change them, then
 * recall and drive time by hand through tickScenes or timerCallback. A crossing runs on
 * milliseconds counted from msNow, while a wait for the next bar follows the clock's position in
 * beats. pendingScene names the slot still on its way and is 0 when none is; currentScene names
 * the last one stored or fully in.
 */
#include "engine/Engine.h"
#include "support/ReadyEngine.h"
#include "support/TestDoubles.h"
#include <gtest/gtest.h>
#include <limits>

using namespace vesk::zanjara;
using vesk::test::TestMaker;
using vesk::test::TestPortHub;
using vesk::test::lastLabel;

namespace
{

double level (const juce::ValueTree& t) { return t[rig::level]; }

struct SceneFixture : ::testing::Test
{
    SceneFixture()
    {
        engine.prepareFor (48000.0);
        bell = engine.addField (TestMaker::info ("VESK BELL", "INSTRUMENT"));
        gain = engine.addField (TestMaker::info ("VESK GAIN", "EFFECT"));
        // The gate from gain to main exists already because addField digs it. Its uid is kept and
        // not the tree, so tests can look it up again after it was removed or replaced.
        gainOut = engine.findGate (rig::kAudio, "field:" + gain, rig::kMain)[rig::uid].toString();
        engine.sync();
        // now stays fixed, and the tests pass now plus an offset to tickScenes, so blend values
        // can be worked out beforehand without waiting.
        engine.msNow = [this] { return now; };
        engine.onStatus = [this] (const juce::String& text) { said.add (text); };
        engine.undoManager.clearUndoHistory();
    }

    // Writes without the undo manager, so a mix leaves no step behind. It does not touch gain's
    // level or its on flag.
    void mix (double bellLevel, bool bellOn, double gainPan, double amount, double master)
    {
        auto b = engine.field (bell);
        b.setProperty (rig::level, bellLevel, nullptr);
        b.setProperty (rig::on, bellOn, nullptr);
        engine.field (gain).setProperty (rig::pan, gainPan, nullptr);
        engine.gate (gainOut).setProperty (rig::amount, amount, nullptr);
        engine.rigTree.setProperty (rig::masterLevel, master, nullptr);
    }

    void play (double position)
    {
        engine.clock.playing.store (true);
        engine.clock.position.store (position);
    }

    // Declared before the engine, which is given maker and hub in its constructor: members are
    // built in this order and destroyed in reverse.
    TestMaker maker;
    TestPortHub hub { { "KEYS" }, {} };
    Engine engine { maker, hub };
    juce::String bell, gain, gainOut;
    double now = 1.0e9;
    juce::StringArray said;
};
} // namespace

TEST_F (SceneFixture, StoreSnapshotsEveryFieldAndGateAndKeepsAName)
{
    // Slots outside the range are refused without a scene, a SCENES container or a status text.
    for (int slot : { 0, 9, -1 })
        engine.storeScene (slot);
    EXPECT_FALSE (engine.rigTree.getChildWithName (rig::SCENES).isValid());
    EXPECT_TRUE (said.isEmpty());

    mix (0.5, false, -0.25, 0.75, 1.1);
    engine.storeScene (5);
    EXPECT_EQ (lastLabel (engine.undoManager), "STORE SCENE 5");
    EXPECT_EQ (said[0], "SCENE 5  |  STORED: EVERY LEVEL, PAN, ON, GATE AND THE MASTER");
    EXPECT_EQ (engine.currentScene, 5);
    EXPECT_TRUE (engine.hasScene (5));
    EXPECT_FALSE (engine.hasScene (4));
    EXPECT_EQ (engine.sceneName (5), "SCENE 5");

    const auto scene = engine.rigTree.getChildWithName (rig::SCENES).getChild (0);
    EXPECT_EQ ((double) scene[rig::masterLevel], 1.1);
    // A scene lists one FV per field, then one GV per gate, in the rig's order, so child 0 is
    // bell, child 1 is gain and child number fields is the first gate.
    const int fields = engine.rigTree.getChildWithName (rig::FIELDS).getNumChildren();
    const int gates = engine.rigTree.getChildWithName (rig::GATES).getNumChildren();
    ASSERT_EQ (scene.getNumChildren(), fields + gates);
    EXPECT_TRUE (scene.getChild (0).hasType (rig::FV));
    EXPECT_EQ (scene.getChild (0)[rig::uid].toString(), bell);
    EXPECT_EQ (level (scene.getChild (0)), 0.5);
    EXPECT_FALSE ((bool) scene.getChild (0)[rig::on]);
    EXPECT_EQ ((double) scene.getChild (1)[rig::pan], -0.25);
    EXPECT_TRUE (scene.getChild (fields).hasType (rig::GV));

    // A renamed scene keeps its name when stored again; the slot holds one scene.
    scene.getParent().getChild (0).setProperty (rig::name, "DROP", nullptr);
    engine.storeScene (5);
    EXPECT_EQ (engine.sceneName (5), "DROP");
    EXPECT_EQ (engine.rigTree.getChildWithName (rig::SCENES).getNumChildren(), 1);

    // Each store is a step of its own: two undos leave the slot empty.
    engine.undoManager.undo();
    // The rename was made outside the undo history, so undoing the second store brings back the
    // first scene under its new name.
    EXPECT_EQ (engine.sceneName (5), "DROP");
    engine.undoManager.undo();
    EXPECT_FALSE (engine.hasScene (5));
}

TEST_F (SceneFixture, RecallReportsHowItComesIn)
{
    engine.storeScene (2);
    engine.rigTree.getChildWithName (rig::SCENES).getChild (0).setProperty (rig::name, "VERSE", nullptr);

    // Negative bars mean now, 0 the next bar, more a crossing. At 120 BPM a bar of 4 beats lasts 4
    // * 60000 / 120 = 2000 ms, so half a bar gives 1000.
    const struct
    {
        double bars;
        const char* text;
        double lengthMs;
    } cases[] = {
        { -1.0, "SCENE 2  |  VERSE  |  NOW", 0.0 },
        { 0.0, "SCENE 2  |  VERSE  |  ON THE NEXT BAR", 0.0 },
        { 1.0, "SCENE 2  |  VERSE  |  CROSSING OVER 1 BAR", 2000.0 },
        { 2.0, "SCENE 2  |  VERSE  |  CROSSING OVER 2 BARS", 4000.0 },
        { 0.5, "SCENE 2  |  VERSE  |  CROSSING OVER 0 BARS", 1000.0 },
    };
    for (const auto& c : cases)
    {
        said.clear();
        engine.recallScene (2, c.bars);
        EXPECT_EQ (said[0], c.text) << c.bars;
        if (c.lengthMs > 0.0)
            EXPECT_EQ (engine.sceneLengthMs, c.lengthMs) << c.bars;
    }

    // No such slot: nothing, and the cross-over in progress goes on.
    said.clear();
    engine.recallScene (7, -1.0);
    EXPECT_TRUE (said.isEmpty());
    // The half bar crossing of the last case is still under way.
    EXPECT_EQ (engine.pendingScene, 2);

    // At 1 BPM or less a bar lasts 240 seconds.
    engine.clock.tempo.store (1.0);
    engine.recallScene (2, 1.0);
    EXPECT_EQ (engine.sceneLengthMs, 240000.0);
}

TEST_F (SceneFixture, NextBarWaitsOnlyWhilePlaying)
{
    mix (0.5, true, 0.0, 1.0, 1.0);
    engine.storeScene (1);
    mix (1.0, true, 0.0, 1.0, 1.0);

    // Stopped: applied before recallScene returns.
    engine.recallScene (1, 0.0);
    EXPECT_EQ (level (engine.field (bell)), 0.5);
    EXPECT_EQ (engine.pendingScene, 0);
    EXPECT_EQ (engine.currentScene, 1);

    // Playing on a bar line: the next one, not this one.
    mix (1.0, true, 0.0, 1.0, 1.0);
    // Beat 8 is a bar line itself, and the recall must still wait for 12, the next multiple of 4.
    play (8.0);
    engine.recallScene (1, 0.0);
    EXPECT_EQ (engine.sceneStartBeat, 12.0);
    EXPECT_EQ (level (engine.field (bell)), 1.0);

    engine.clock.position.store (11.9);
    engine.tickScenes (now);
    EXPECT_EQ (level (engine.field (bell)), 1.0);

    // A locate backwards keeps it waiting for the awaited beat.
    engine.clock.position.store (2.0);
    // Bar lines between 2 and 12 do not count: the target beat was fixed at the recall.
    engine.tickScenes (now);
    EXPECT_EQ (engine.pendingScene, 1);

    engine.clock.position.store (12.0);
    engine.tickScenes (now);
    EXPECT_EQ (level (engine.field (bell)), 0.5);
    EXPECT_EQ (engine.pendingScene, 0);
    EXPECT_EQ (lastLabel (engine.undoManager), "SCENE 1");
}

TEST_F (SceneFixture, CrossOverSwitchesOnAtItsStartOffAtItsEndAndUndoesAsOneStep)
{
    // The scene: bell OFF at 0.25, gain panned right, the gate at half, master 0.5.
    auto g = engine.field (gain);
    mix (0.25, false, 1.0, 0.5, 0.5);
    g.setProperty (rig::on, true, nullptr);
    engine.storeScene (3);

    // Now: bell ON at 1.0, gain OFF, centre, the gate full, master 1.0.
    mix (1.0, true, 0.0, 1.0, 1.0);
    g.setProperty (rig::on, false, nullptr);
    engine.undoManager.clearUndoHistory();

    engine.recallScene (3, 1.0);   // 2000 ms at 120 BPM
    EXPECT_EQ (engine.pendingScene, 3);
    EXPECT_TRUE ((bool) engine.field (bell)[rig::on]);
    EXPECT_FALSE ((bool) g[rig::on]);

    engine.tickScenes (now + 1.0);
    EXPECT_TRUE ((bool) g[rig::on]);   // ON in the scene: on at once
    EXPECT_TRUE ((bool) engine.field (bell)[rig::on]);   // OFF in the scene: not until the end

    // 1000 of 2000 ms is half way, so each value is the mean of its start and the scene's: level
    // (1.0 + 0.25) / 2 = 0.625, pan 0.5, amount and master 0.75.
    engine.tickScenes (now + 1000.0);
    EXPECT_FLOAT_EQ (engine.sceneProgress, 0.5f);
    EXPECT_NEAR (level (engine.field (bell)), 0.625, 1e-6);
    EXPECT_NEAR ((double) g[rig::pan], 0.5, 1e-6);
    EXPECT_NEAR ((double) engine.gate (gainOut)[rig::amount], 0.75, 1e-6);
    EXPECT_NEAR ((double) engine.rigTree[rig::masterLevel], 0.75, 1e-6);
    EXPECT_FALSE (engine.undoManager.canUndo());   // blending is not a step

    // Past the end the values stop at the scene's instead of running on, bell is switched off, and
    // the step is recorded.
    engine.tickScenes (now + 2500.0);
    EXPECT_EQ (engine.pendingScene, 0);
    EXPECT_FALSE ((bool) engine.field (bell)[rig::on]);
    EXPECT_NEAR (level (engine.field (bell)), 0.25, 1e-6);
    EXPECT_EQ (engine.currentScene, 3);
    EXPECT_EQ (lastLabel (engine.undoManager), "SCENE 3");
    EXPECT_EQ (engine.undoManager.getUndoDescriptions().size(), 1);

    // The undo returns to the mix before the recall, not to a blended one, so the step must hold
    // the start values.
    engine.undoManager.undo();
    EXPECT_EQ (level (engine.field (bell)), 1.0);
    EXPECT_TRUE ((bool) engine.field (bell)[rig::on]);
    EXPECT_FALSE ((bool) g[rig::on]);
    EXPECT_EQ ((double) g[rig::pan], 0.0);
    EXPECT_EQ ((double) engine.gate (gainOut)[rig::amount], 1.0);
    EXPECT_EQ ((double) engine.rigTree[rig::masterLevel], 1.0);
}

TEST_F (SceneFixture, SecondRecallStartsFromTheHalfBlendedMix)
{
    mix (0.0, true, 0.0, 1.0, 1.0);
    engine.storeScene (1);
    mix (1.0, true, 0.0, 1.0, 1.0);
    engine.storeScene (2);

    engine.recallScene (1, 1.0);
    engine.tickScenes (now + 1000.0);
    EXPECT_NEAR (level (engine.field (bell)), 0.5, 1e-6);

    // Takes over from the running crossing with bell at 0.5, and that half blended level is what
    // its own undo restores.
    engine.recallScene (2, -1.0);
    EXPECT_EQ (level (engine.field (bell)), 1.0);
    engine.undoManager.undo();
    EXPECT_NEAR (level (engine.field (bell)), 0.5, 1e-6);
}

TEST_F (SceneFixture, ACrossingFollowsItsFieldsAndGatesOutOfTheRigAndBackIn)
{
    mix (0.0, true, 0.0, 0.0, 0.5);
    engine.storeScene (1);
    mix (1.0, true, 0.0, 1.0, 1.0);
    engine.recallScene (1, 1.0);   // 2000 ms
    engine.tickScenes (now + 500.0);
    ASSERT_NEAR (level (engine.field (bell)), 0.75, 1e-6);

    // Both gone: the crossing goes on with the rest.
    auto fields = engine.rigTree.getChildWithName (rig::FIELDS);
    auto gates = engine.rigTree.getChildWithName (rig::GATES);
    const auto bellTree = engine.field (bell), gateTree = engine.gate (gainOut);
    fields.removeChild (bellTree, nullptr);
    gates.removeChild (gateTree, nullptr);
    engine.tickScenes (now + 1000.0);
    EXPECT_NEAR ((double) engine.rigTree[rig::masterLevel], 0.75, 1e-6);
    EXPECT_NEAR (level (bellTree), 0.75, 1e-6) << "a field out of the rig is not written";

    // Back as other trees under the same uids (as a paste or a file would bring them): found again.
    fields.appendChild (bellTree.createCopy(), nullptr);
    gates.appendChild (gateTree.createCopy(), nullptr);
    // At three quarters the level is 1.0 - 0.75 = 0.25, as if bell had never left. The blend runs
    // from the level at the recall and not from the 0.75 the copy came back with.
    engine.tickScenes (now + 1500.0);
    EXPECT_NEAR (level (engine.field (bell)), 0.25, 1e-6);
    EXPECT_NEAR ((double) engine.gate (gainOut)[rig::amount], 0.25, 1e-6);
    engine.tickScenes (now + 2000.0);
    EXPECT_EQ (level (engine.field (bell)), 0.0);
    EXPECT_EQ (lastLabel (engine.undoManager), "SCENE 1");
}

TEST_F (SceneFixture, ARecallStartedByAListenerMidTickTakesOver)
{
    // The tick writes into the rig, and whatever listens may start or stop a recall meanwhile.
    struct Caller : juce::ValueTree::Listener
    {
        explicit Caller (Engine& e) : engine (e) {}
        void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& p) override
        {
            if (t.hasType (rig::FIELD) && p == rig::level && ! done)
            {
                // Set before the call, because the recall writes levels too and would enter this
                // callback again.
                done = true;
                engine.recallScene (2, -1.0);
            }
        }
        Engine& engine;
        bool done = false;
    } caller { engine };

    mix (0.0, true, 0.0, 0.0, 0.5);
    engine.storeScene (1);
    mix (1.0, true, 0.0, 1.0, 1.0);
    engine.storeScene (2);
    engine.recallScene (1, 1.0);
    engine.rigTree.addListener (&caller);
    engine.tickScenes (now + 1000.0);
    engine.rigTree.removeListener (&caller);
    EXPECT_TRUE (caller.done);
    EXPECT_EQ (engine.pendingScene, 0);
    EXPECT_EQ (engine.currentScene, 2);
    // Later than the first crossing's end at 2000 ms: scene 1 must not finish after scene 2 took
    // over.
    engine.tickScenes (now + 3000.0);
    EXPECT_EQ (engine.pendingScene, 0);
}

TEST_F (SceneFixture, FilledInGateIsSkippedAndNewFieldsKeepTheirValues)
{
    mix (0.5, true, 0.0, 0.3, 1.0);
    engine.storeScene (4);
    mix (1.0, true, 0.0, 1.0, 1.0);
    // The scene still holds this gate, and the recall must not dig it again. The drone, added
    // later, is not in the scene and keeps 0.9.
    engine.removeGate (gainOut);
    const auto drone = engine.addField (TestMaker::info ("VESK DRONE", "INSTRUMENT"));
    engine.field (drone).setProperty (rig::level, 0.9, nullptr);

    engine.recallScene (4, -1.0);
    EXPECT_EQ (level (engine.field (bell)), 0.5);
    EXPECT_EQ (level (engine.field (drone)), 0.9);
    EXPECT_FALSE (engine.gate (gainOut).isValid());
}

TEST_F (SceneFixture, ProgramChangesRecallTheLatestStoredSceneOnTheTimer)
{
    // Recalls from program changes take their length from sceneBars; -1 makes them act at once,
    // within the one timer call.
    engine.rigTree.setProperty (rig::sceneBars, -1.0, nullptr);
    mix (0.3, true, 0.0, 1.0, 1.0);
    engine.storeScene (4);
    mix (0.6, true, 0.0, 1.0, 1.0);
    engine.storeScene (2);
    mix (1.0, true, 0.0, 1.0, 1.0);
    ASSERT_TRUE (hub.listening.contains ("KEYS"));

    // Two between ticks: only the later one.
    hub.inject ("KEYS", juce::MidiMessage::programChange (1, 1));
    // Programs count from 0 and scenes from 1, so 3 asks for scene 4, whose level is 0.3, and
    // replaces the request for scene 2.
    hub.inject ("KEYS", juce::MidiMessage::programChange (1, 3));
    engine.timerCallback();
    EXPECT_EQ (level (engine.field (bell)), 0.3);
    EXPECT_EQ (engine.currentScene, 4);

    // Above 7, or not stored: dropped.
    for (int program : { 8, 0, 127 })
    {
        // Put back to 1.0 before each program, so a recall would show.
        mix (1.0, true, 0.0, 1.0, 1.0);
        hub.inject ("KEYS", juce::MidiMessage::programChange (1, program));
        engine.timerCallback();
        EXPECT_EQ (level (engine.field (bell)), 1.0) << program;
    }
}

TEST_F (SceneFixture, LoadingAnotherRigStopsTheCrossOver)
{
    mix (0.2, true, 0.0, 1.0, 0.4);
    engine.storeScene (1);
    mix (1.0, true, 0.0, 1.0, 1.0);
    // 4 bars last 8000 ms, so the tick at 9000 further down lies past the end of the old crossing.
    engine.recallScene (1, 4.0);
    engine.tickScenes (now + 100.0);
    ASSERT_EQ (engine.pendingScene, 1);

    // The same fields by uid: a recall that went on would write the old scene into them.
    auto copy = engine.rigTree.createCopy();
    // 0.9 here and 0.8 on the next line differ from both the scene and the mix being blended, so a
    // stray write would show.
    copy.getChildWithName (rig::FIELDS).getChildWithProperty (rig::uid, bell).setProperty (rig::level, 0.9, nullptr);
    copy.setProperty (rig::masterLevel, 0.8, nullptr);
    engine.loadRigTree (copy, "RIG");
    EXPECT_EQ (engine.pendingScene, 0);
    EXPECT_EQ (engine.sceneProgress, 0.0f);

    for (double t : { 1000.0, 5000.0, 9000.0 })
        engine.tickScenes (now + t);
    engine.timerCallback();
    EXPECT_EQ (level (engine.field (bell)), 0.9);
    EXPECT_EQ ((double) engine.rigTree[rig::masterLevel], 0.8);
    EXPECT_EQ (lastLabel (engine.undoManager), "RIG");
}

TEST_F (SceneFixture, RigValuesOutsideTheirRangeAreHeldToIt)
{
    engine.storeScene (6);
    auto scene = engine.rigTree.getChildWithName (rig::SCENES).getChild (0);
    // Values written into the stored scene are held to range when recalled: 40 becomes 1.25 and
    // pan -9 becomes -1. NaN does not keep the current 0.5 but gives a level of 1.0.
    scene.setProperty (rig::masterLevel, 40.0, nullptr);
    scene.getChild (0).setProperty (rig::level, std::numeric_limits<double>::quiet_NaN(), nullptr);
    scene.getChild (1).setProperty (rig::pan, -9.0, nullptr);
    engine.rigTree.setProperty (rig::sceneBars, std::numeric_limits<double>::quiet_NaN(), nullptr);
    mix (0.5, true, 0.0, 1.0, 1.0);

    // Without a bars argument the recall reads sceneBars from the rig.
    engine.recallScene (6);   // NaN bars: the next bar, stopped, so at once
    EXPECT_EQ (engine.pendingScene, 0);
    EXPECT_EQ ((double) engine.rigTree[rig::masterLevel], 1.25);
    EXPECT_EQ (level (engine.field (bell)), 1.0);
    EXPECT_EQ ((double) engine.field (gain)[rig::pan], -1.0);
}
