/*
 * Hosts two test products in an engine and checks how macros get their targets and move them.
 * Arming a slot waits for the next control move, which becomes a MAP in that macro: one end is the
 * value moved to, the other the far end of the range. setMacro() then places each target between
 * its own two ends. Moves made through the engine are mapped at once, while product parameters,
 * undo and redo wait for timerCallback(), which the tests call by hand. Ends are stored from 0 to
 * 1, so a level or master of 1.25 counts as 1 and a level of 1.0 as 0.8.
 */
#include "engine/Engine.h"
#include "engine/FieldNode.h"
#include "support/ReadyEngine.h"
#include "support/TestDoubles.h"
#include <gtest/gtest.h>
#include <thread>

using namespace vesk::zanjara;
using vesk::test::TestMaker;
using vesk::test::TestPortHub;
using vesk::test::lastLabel;
using vesk::test::TestProduct;

namespace
{

struct MacroFixture : ::testing::Test
{
    MacroFixture()
    {
        engine.prepareFor (48000.0);
        bell = engine.addField (TestMaker::info ("VESK BELL", "INSTRUMENT"));
        gain = engine.addField (TestMaker::info ("VESK GAIN", "EFFECT"));
        gainOut = engine.findGate (rig::kAudio, "field:" + gain, rig::kMain)[rig::uid].toString();
        // Brings the hosted nodes in line with the rig tree, so that product() finds them.
        engine.sync();
        // Listening starts after the setup, so said[0] is the first message a test itself causes.
        engine.onStatus = [this] (const juce::String& text) { said.add (text); };
        // Tests count undo steps and read the last label, so the steps made by adding the fields
        // have to go first.
        engine.undoManager.clearUndoHistory();
    }

    // Gives null if the field has no node or hosts something else; tests check for that before
    // they use it.
    TestProduct* product (const juce::String& uid)
    {
        auto* node = engine.fieldNode (uid);
        return node != nullptr ? dynamic_cast<TestProduct*> (node->inner.get()) : nullptr;
    }

    // Writes the MAP straight into the tree, without arming and without an undo step. The true
    // passed to macroTree() creates the macro if it is missing.
    juce::ValueTree map (int slot, const juce::String& target, double lo, double hi)
    {
        juce::ValueTree m (rig::MAP);
        m.setProperty (rig::target, target, nullptr);
        m.setProperty (rig::lo, lo, nullptr);
        m.setProperty (rig::hi, hi, nullptr);
        engine.macroTree (slot, true).appendChild (m, nullptr);
        return m;
    }

    // Looks without creating. If there is no MAP the result is an invalid tree whose ends read as
    // 0, so the number of targets should be checked as well.
    juce::ValueTree onlyMap (int slot) { return engine.macroTree (slot, false).getChildWithName (rig::MAP); }

    TestMaker maker;
    TestPortHub hub { { "KEYS" }, {} };
    Engine engine { maker, hub };
    juce::String bell, gain, gainOut;
    juce::StringArray said;
};
} // namespace

TEST_F (MacroFixture, ALevelMovedWhileArmedIsMapped)
{
    engine.field (bell).setProperty (rig::level, 0.5, nullptr);
    engine.armMacroMap (2);
    EXPECT_EQ (said[0], "MAP  |  MACRO 2  |  MOVE ANY CONTROL: A LEVEL, A PAN, A SEND, THE MASTER, OR A KNOB IN A "
                        "PRODUCT'S WINDOW");
    EXPECT_EQ (engine.paramWatches.size(), 6u);   // three parameters of each product

    // 0.625 / 1.25 = 0.5 becomes the first end. The level of 0.5 set before arming would have
    // given 0.4, so it is the new value that counts.
    engine.setFieldLevel (bell, 0.625f, true);
    EXPECT_EQ (engine.armedMacro, 0);
    EXPECT_TRUE (engine.paramWatches.empty());
    EXPECT_EQ (engine.macroTargets (2).joinIntoString (" "), "field:" + bell + ":level");
    EXPECT_FLOAT_EQ ((float) (double) onlyMap (2)[rig::lo], 0.5f);
    EXPECT_EQ ((double) onlyMap (2)[rig::hi], 1.0);
    EXPECT_EQ (lastLabel (engine.undoManager), "MAP BELL LEVEL TO MACRO 2");
    EXPECT_EQ (said[1], "MAP  |  BELL LEVEL > MACRO 2  |  AT 0 / AT 100 SET ITS ENDS (RIGHT-CLICK THE MACRO)");

    // A second move is no capture: the arming has ended.
    engine.setFieldLevel (bell, 0.2f, true);
    EXPECT_EQ (engine.macroTargets (2).size(), 1);

    // The same control again: no second MAP, the status all the same.
    engine.armMacroMap (2);
    said.clear();
    engine.setFieldLevel (bell, 0.3f, true);
    EXPECT_EQ (engine.macroTargets (2).size(), 1);
    EXPECT_TRUE (said[0].startsWith ("MAP  |  BELL LEVEL > MACRO 2"));
}

TEST_F (MacroFixture, EveryKindOfRigMoveIsCapturedAndAControlAtTheTopRunsDown)
{
    // The level is moved to its top of 1.25, where there is no way further up, so its second end
    // is 0. The other three are not at the top and run to 1.
    const struct
    {
        std::function<void (Engine&)> move;
        juce::String target;
        double hi;
    } cases[] = {
        { [this] (Engine& e) { e.setFieldLevel (bell, 1.25f, true); }, "field:" + bell + ":level", 0.0 },
        { [this] (Engine& e) { e.setFieldPan (gain, -0.5f, true); }, "field:" + gain + ":pan", 1.0 },
        { [this] (Engine& e) { e.setGateAmount (gainOut, 0.4f, true); }, "gate:" + gainOut + ":amount", 1.0 },
        { [] (Engine& e) { e.setMasterLevel (0.5f, true); }, "master", 1.0 },
    };
    int slot = 1;
    for (const auto& c : cases)
    {
        // Every case uses a slot of its own, so each macro ends up with exactly one MAP to look
        // at.
        engine.armMacroMap (slot);
        c.move (engine);
        ASSERT_EQ (engine.macroTargets (slot), juce::StringArray (c.target)) << c.target;
        EXPECT_EQ ((double) onlyMap (slot)[rig::hi], c.hi) << c.target;
        ++slot;
    }
    // Pan runs from -1 to 1, so -0.5 becomes (-0.5 + 1) / 2 = 0.25.
    EXPECT_FLOAT_EQ ((float) (double) onlyMap (2)[rig::lo], 0.25f);   // pan -0.5 normalised
}

TEST_F (MacroFixture, SetMacroMovesEveryTargetAlongItsLine)
{
    auto* p = product (gain);
    ASSERT_NE (p, nullptr);
    map (1, "field:" + gain + ":pan", 0.2, 0.6);
    map (1, "field:" + bell + ":level", 0.0, 1.0);
    // The ends may be the wrong way round: this gate closes as the macro rises.
    map (1, "gate:" + gainOut + ":amount", 1.0, 0.0);
    // With equal ends the target is simply held, here at 0.4 * 1.25 = 0.5 for the master.
    map (1, "master", 0.4, 0.4);
    map (1, "param:" + gain + ":0", 0.0, 0.5);
    // A target that no longer exists must neither stop the others nor bring a field into being.
    map (1, "field:nosuchfield:level", 0.0, 1.0);
    map (1, "param:" + gain + ":3", 0.0, 1.0);   // one past the last parameter

    engine.setMacro (1, 0.5f, true);
    // Halfway from 0.2 to 0.6 is 0.4, and as a pan that is 0.4 * 2 - 1 = -0.2.
    EXPECT_NEAR ((double) engine.field (gain)[rig::pan], -0.2, 1e-6);
    EXPECT_NEAR ((double) engine.field (bell)[rig::level], 0.625, 1e-6);
    EXPECT_NEAR ((double) engine.gate (gainOut)[rig::amount], 0.5, 1e-6);
    EXPECT_NEAR ((double) engine.rigTree[rig::masterLevel], 0.5, 1e-6);
    EXPECT_FLOAT_EQ (p->gain->getValue(), 0.25f);
    EXPECT_FLOAT_EQ (p->tone->getValue(), 0.5f);   // untouched
    EXPECT_FALSE (engine.field ("nosuchfield").isValid());

    EXPECT_FLOAT_EQ (engine.targetValue ("field:" + gain + ":pan"), 0.4f);
    EXPECT_FLOAT_EQ (engine.targetValue ("param:" + gain + ":0"), 0.25f);
    EXPECT_FLOAT_EQ (engine.targetValue ("field:nosuchfield:level"), 0.8f);   // the default level 1.0
    EXPECT_FLOAT_EQ (engine.targetValue ("nonsense"), 0.0f);

    // Values above 1 are held at 1, so the pan stops at its end of 0.6, which is 0.2 on the pan's
    // own scale.
    engine.setMacro (1, 1.3f, false);
    EXPECT_EQ (engine.macroValue (1), 1.0f);
    EXPECT_NEAR ((double) engine.field (gain)[rig::pan], 0.2, 1e-6);

    // One gesture, one step, named after the macro.
    for (float v : { 0.1f, 0.2f, 0.3f })
        engine.setMacro (1, v, false);
    // The call with true opened the undo step, and the four with false have joined it.
    EXPECT_EQ (engine.undoManager.getUndoDescriptions().size(), 1);
    EXPECT_EQ (lastLabel (engine.undoManager), "MACRO 1");
    // A single undo therefore goes back over all five values, and the targets return with the
    // macro.
    engine.undoManager.undo();
    EXPECT_EQ (engine.macroValue (1), 0.0f);
    EXPECT_EQ ((double) engine.field (bell)[rig::level], 1.0);
}

TEST_F (MacroFixture, ParameterIndicesAreCheckedAgainstTheProduct)
{
    for (const auto* index : { "-1", "3", "99999999999" })
    {
        // The product has parameters 0 to 2, and the longest index does not fit into a 32-bit int.
        // Each of the three reads as 0, and its name falls back to the index as it was written.
        const auto target = "param:" + gain + ":" + index;
        EXPECT_EQ (engine.targetValue (target), 0.0f) << index;
        EXPECT_EQ (engine.describeMacroTarget (target), juce::String ("GAIN KNOB ") + index) << index;
    }
    EXPECT_EQ (engine.hostedParameter (gain, 3), nullptr);
    EXPECT_NE (engine.hostedParameter (gain, 2), nullptr);

    EXPECT_EQ (engine.describeMacroTarget ("param:" + gain + ":1"), "GAIN SHIFT");
    // A product that is not loaded.
    engine.field (bell).setProperty (rig::product, "VESK ABSENT", nullptr);
    // The changed product takes effect with this call. No product is loaded afterwards, so the
    // parameter's name is made from the product's name and the index.
    engine.sync();
    EXPECT_EQ (engine.describeMacroTarget ("param:" + bell + ":1"), "ABSENT KNOB 1");
    EXPECT_EQ (engine.targetValue ("param:" + bell + ":1"), 0.0f);
    EXPECT_EQ (engine.describeMacroTarget ("field:" + gain + ":pan"), "GAIN PAN");
}

TEST_F (MacroFixture, AParameterMovedOnTheProductsThreadIsMappedOnTheNextTick)
{
    auto* p = product (bell);
    ASSERT_NE (p, nullptr);
    engine.armMacroMap (3);

    // Two parameters move before a single tick, so the second has to replace the first as the one
    // to be mapped.
    std::thread productThread ([p] { p->tone->setValueNotifyingHost (0.995f); p->shift->setValueNotifyingHost (0.7f); });
    // Waiting here makes sure that both moves are over before the tick looks for them.
    productThread.join();
    EXPECT_EQ (engine.armedMacro, 3);   // nothing happens off the message thread

    // The tick does on the message thread what the product's thread may not: it changes the tree
    // and adds an undo step.
    engine.timerCallback();
    EXPECT_EQ (engine.armedMacro, 0);
    EXPECT_EQ (engine.macroTargets (3), juce::StringArray ("param:" + bell + ":1"));   // the last move counts
    EXPECT_FLOAT_EQ ((float) (double) onlyMap (3)[rig::lo], 0.7f);
    EXPECT_EQ (lastLabel (engine.undoManager), "MAP BELL SHIFT TO MACRO 3");
    EXPECT_TRUE (engine.paramWatches.empty());

    // Disarmed: a move is heard by no one.
    std::thread again ([p] { p->gain->setValueNotifyingHost (0.1f); });
    again.join();
    engine.timerCallback();
    EXPECT_EQ (engine.macroTargets (3).size(), 1);
}

TEST_F (MacroFixture, TheMacrosOwnWritesAreNoCapture)
{
    map (1, "field:" + bell + ":level", 0.0, 1.0);
    map (1, "param:" + gain + ":0", 0.0, 1.0);
    // Stored while the level is still 1.0. The macro then moves it to 0.3 * 1.25 = 0.375, so the
    // later recall really changes something.
    engine.storeScene (1);
    engine.armMacroMap (2);
    engine.setMacro (1, 0.3f, true);
    // A parameter written by the macro could still be waiting to be picked up; the tick shows that
    // it is not.
    engine.timerCallback();
    EXPECT_EQ (engine.armedMacro, 2);
    EXPECT_TRUE (engine.macroTargets (2).isEmpty());
    // The mark has to be taken back once the macro is done, or later moves by hand would be
    // ignored too.
    EXPECT_FALSE (engine.applyingMacro.load());

    // A scene recall moves a level: that is mapped.
    engine.recallScene (1, -1.0);
    EXPECT_EQ (engine.macroTargets (2).joinIntoString (" "), "field:" + bell + ":level");
}

TEST_F (MacroFixture, AnUndoWhileArmedStillMaps)
{
    engine.setFieldLevel (bell, 0.5f, true);
    engine.armMacroMap (4);
    said.clear();

    engine.undoManager.undo();   // the level goes back to 1.0: a move while armed
    EXPECT_EQ ((double) engine.field (bell)[rig::level], 1.0);
    EXPECT_EQ (engine.armedMacro, 0);
    // Nothing claims success before the mapping is really there.
    for (const auto& text : said)
        EXPECT_FALSE (text.contains (" > MACRO 4")) << text;

    // Mapping is an undo step of its own and cannot be added while the undo manager is still
    // stepping back. The arming ends with the undo, and the MAP follows on this tick.
    engine.timerCallback();
    ASSERT_EQ (engine.macroTargets (4), juce::StringArray ("field:" + bell + ":level"));
    // The captured value is the one the undo restored: 1.0 / 1.25 = 0.8.
    EXPECT_FLOAT_EQ ((float) (double) onlyMap (4)[rig::lo], 0.8f);
    EXPECT_EQ (said.size(), 1);
    EXPECT_TRUE (said[0].startsWith ("MAP  |  BELL LEVEL > MACRO 4"));
    EXPECT_EQ (lastLabel (engine.undoManager), "MAP BELL LEVEL TO MACRO 4");

    // The same for a redo.
    engine.setMasterLevel (0.5f, true);
    // The master is put back before the slot is armed, so the redo is the one move that can be
    // captured.
    engine.undoManager.undo();
    engine.armMacroMap (6);
    engine.undoManager.redo();
    EXPECT_EQ ((double) engine.rigTree[rig::masterLevel], 0.5);
    engine.timerCallback();
    EXPECT_EQ (engine.macroTargets (6), juce::StringArray ("master"));
    EXPECT_FLOAT_EQ ((float) (double) onlyMap (6)[rig::lo], 0.4f);
}

TEST_F (MacroFixture, EndsAndNames)
{
    map (1, "field:" + bell + ":level", 0.0, 1.0);
    engine.field (bell).setProperty (rig::level, 0.25, nullptr);
    // The flag picks the end: true is the end at 100, false the one at 0. The level of 0.25 is
    // stored as 0.25 / 1.25 = 0.2, and the macro jumps to that end itself.
    engine.macroEndsHere (1, true);
    EXPECT_EQ (lastLabel (engine.undoManager), "MACRO 1 AT 100 = AS NOW");
    EXPECT_FLOAT_EQ ((float) (double) onlyMap (1)[rig::hi], 0.2f);
    EXPECT_EQ (engine.macroValue (1), 1.0f);
    EXPECT_EQ ((double) engine.field (bell)[rig::level], 0.25);   // the controls stay

    engine.macroEndsHere (1, false);
    EXPECT_EQ (lastLabel (engine.undoManager), "MACRO 1 AT 0 = AS NOW");
    EXPECT_FLOAT_EQ ((float) (double) onlyMap (1)[rig::lo], 0.2f);
    // Both ends are now 0.2, so moving the macro would no longer move the level.
    EXPECT_EQ (engine.macroValue (1), 0.0f);

    engine.macroTree (1, false).setProperty (rig::name, "", nullptr);
    // A name that was emptied stays empty. The default name is for a macro that has no entry in
    // the rig, such as number 3.
    EXPECT_EQ (engine.macroName (1), "");
    EXPECT_EQ (engine.macroName (3), "MACRO 3");
    EXPECT_EQ (engine.macroValue (3), 0.0f);
    EXPECT_TRUE (engine.macroTargets (3).isEmpty());
    // Reading name, value and targets of macro 3 must not have created it.
    EXPECT_FALSE (engine.macroTree (3, false).isValid());
    // Asking for creation does not help outside the range of slots.
    EXPECT_FALSE (engine.macroTree (9, true).isValid());

    // Only slots 1 to 8 arm.
    said.clear();
    engine.armMacroMap (9);
    EXPECT_EQ (engine.armedMacro, 0);
    EXPECT_TRUE (said.isEmpty());
}

TEST_F (MacroFixture, LoadingDisarmsAndRemovesTheWatches)
{
    engine.armMacroMap (1);
    said.clear();
    auto copy = engine.rigTree.createCopy();
    // The loaded rig differs in a control that could be mapped, so a load mistaken for a move
    // would show up as a capture.
    copy.setProperty (rig::masterLevel, 0.5, nullptr);
    engine.loadRigTree (copy, "RIG");
    EXPECT_EQ (engine.armedMacro, 0);
    EXPECT_TRUE (engine.paramWatches.empty());
    EXPECT_TRUE (said.isEmpty());   // the load's master was no control move, and no lost mapping is reported
    // Nothing may be left waiting from the load that a later tick would map or report.
    engine.timerCallback();
    EXPECT_TRUE (said.isEmpty());
}
