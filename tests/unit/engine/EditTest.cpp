/*
 * Exercises the engine's edit calls on a small rig, checking what each setter stores in the value
 * tree and what it leaves in the undo history. The rig holds one instrument, one effect and the
 * effect's gate to the main output, and starts with an empty history, so counts begin at zero.
 * Results are read from two places: tree properties, and the undo manager through entries and
 * lastLabel. The table tests build a fresh rig for each case, so writes from one case cannot reach
 * the next.
 */
#include "engine/Engine.h"
#include "support/ReadyEngine.h"
#include "support/TestDoubles.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace vesk::zanjara;
using vesk::test::TestMaker;
using vesk::test::TestPortHub;
using vesk::test::lastLabel;
using vesk::test::entries;

namespace
{
const auto kNaN = std::numeric_limits<float>::quiet_NaN();
const auto kInf = std::numeric_limits<float>::infinity();


// Kept independent of gtest, so the table tests can construct one inside a loop, while EditFixture
// offers the same members to the ordinary tests.
struct EditRig
{
    EditRig()
    {
        nimra = engine.addField (TestMaker::info ("VESK NIMRA", "INSTRUMENT"));
        torvel = engine.addField (TestMaker::info ("VESK TORVEL", "EFFECT"));
        // Nothing here creates the gate: adding the effect must already have left one to the main
        // output. An invalid tree would give an empty uid, and the gate tests would then fail.
        gate = engine.findGate (rig::kAudio, "field:" + torvel, rig::kMain)[rig::uid].toString();
        // Away from the defaults, so a NaN that falls back to one still writes.
        engine.setTempo (100.0, true);
        // Setting a ValueTree property to the value it already holds records no undo action. With
        // the tempo at 100, a NaN that becomes 120 is a real change and gives the one entry the
        // table expects.
        engine.setFieldLevel (nimra, 0.5f, true);
        engine.setGateAmount (gate, 0.5f, true);
        // The setup above makes undo entries of its own; without this, the exact counts in the
        // tests would be off.
        engine.undoManager.clearUndoHistory();
    }

    // Finds the field by uid on each call. The returned ValueTree is a handle to shared data, so a
    // test can also write to the rig through it.
    juce::ValueTree nimraField() const { return engine.field (nimra); }

    // Members are built in this order and destroyed in reverse. The engine takes the maker and the
    // hub, and its destructor still touches the hub, so it must stay declared after both.
    TestMaker maker;
    TestPortHub hub { { "KEYS" }, { "SYNTH" } };
    Engine engine { maker, hub };
    juce::String nimra, torvel, gate;
};

struct EditFixture : ::testing::Test, EditRig
{
};

// Collects the names of changed properties in the order heard, repeats included. A ValueTree
// listener also hears changes in child trees, so listening on the rig's root is enough to catch a
// field's properties.
struct Counter : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& p) override { heard.add (p.toString()); }
    juce::StringArray heard;
};
} // namespace

TEST_F (EditFixture, StepNamesTheLabelThenUnitSeparatorThenMilliseconds)
{
    // Read on both sides of the step, so the time in its name can be bounded without being known
    // exactly.
    const auto before = juce::Time::currentTimeMillis();
    Engine::step (engine.undoManager, "TEMPO");
    engine.rigTree.setProperty (rig::tempo, 99.0, &engine.undoManager);
    const auto after = juce::Time::currentTimeMillis();

    const auto name = engine.undoManager.getUndoDescription();
    // TEMPO has five characters, so the separator sits at index 5 and the digits start at index 6.
    ASSERT_EQ (name.indexOfChar (0x1f), 5);
    EXPECT_EQ (name.substring (0, 5), "TEMPO");
    const auto digits = name.substring (6);
    // An empty string would pass this check too, but it reads as 0 and then fails the lower bound
    // below.
    EXPECT_TRUE (digits.containsOnly ("0123456789"));
    EXPECT_GE (digits.getLargeIntValue(), before);
    EXPECT_LE (digits.getLargeIntValue(), after);

    // A second step on the engine's own manager is named the same way.
    Engine::step (engine.undoManager, "MASTER LEVEL");
    engine.rigTree.setProperty (rig::masterLevel, 0.5, &engine.undoManager);
    EXPECT_EQ (lastLabel (engine.undoManager), "MASTER LEVEL");
    EXPECT_EQ (entries (engine.undoManager), 2);

    // A step that nothing joins leaves no entry.
    Engine::step (engine.undoManager, "EMPTY");
    EXPECT_EQ (entries (engine.undoManager), 2);
}

// The expected ranges are 30 to 300 for tempo, 0 to 1.25 for both levels, -1 to 1 for pan and 0 to
// 1 for amount. Infinity lands on the nearer end. NaN has no nearer end and becomes a fixed value:
// 120, 1, 0 and 0 in the same order.
TEST_F (EditFixture, SettersClampStoreAndNameTheirStep)
{
    struct Case
    {
        const char* what;
        // Takes the rig as an argument because the table is built before the rigs it runs on.
        std::function<void (EditRig&)> set;
        std::function<juce::ValueTree (EditRig&)> tree;
        juce::Identifier property;
        double stored;
        juce::String label;
    };
    auto rigOf = [] (EditRig& f) { return f.engine.rigTree; };
    auto nimraOf = [] (EditRig& f) { return f.nimraField(); };
    auto gateOf = [] (EditRig& f) { return f.engine.gate (f.gate); };

    // In the "pan float" row, 0.3f widened to double is about 0.300000012, not 0.3, so the
    // expected value is cast the same way. Labels show the field name without its VESK prefix.
    const std::vector<Case> cases {
        { "tempo high", [] (auto& f) { f.engine.setTempo (500.0, true); }, rigOf, rig::tempo, 300.0, "TEMPO" },
        { "tempo low", [] (auto& f) { f.engine.setTempo (10.0, true); }, rigOf, rig::tempo, 30.0, "TEMPO" },
        { "tempo NaN", [] (auto& f) { f.engine.setTempo (std::nan (""), true); }, rigOf, rig::tempo, 120.0, "TEMPO" },
        { "tempo inf", [] (auto& f) { f.engine.setTempo (kInf, true); }, rigOf, rig::tempo, 300.0, "TEMPO" },
        { "tempo -inf", [] (auto& f) { f.engine.setTempo (-kInf, true); }, rigOf, rig::tempo, 30.0, "TEMPO" },
        { "master high", [] (auto& f) { f.engine.setMasterLevel (3.0f, true); }, rigOf, rig::masterLevel, 1.25, "MASTER LEVEL" },
        { "master low", [] (auto& f) { f.engine.setMasterLevel (-1.0f, true); }, rigOf, rig::masterLevel, 0.0, "MASTER LEVEL" },
        { "master NaN", [] (auto& f) { f.engine.setMasterLevel (kNaN, true); }, rigOf, rig::masterLevel, 1.0, "MASTER LEVEL" },
        { "master inf", [] (auto& f) { f.engine.setMasterLevel (kInf, true); }, rigOf, rig::masterLevel, 1.25, "MASTER LEVEL" },
        { "level high", [] (auto& f) { f.engine.setFieldLevel (f.nimra, 2.0f, true); }, nimraOf, rig::level, 1.25, "NIMRA LEVEL" },
        { "level low", [] (auto& f) { f.engine.setFieldLevel (f.nimra, -0.5f, true); }, nimraOf, rig::level, 0.0, "NIMRA LEVEL" },
        { "level NaN", [] (auto& f) { f.engine.setFieldLevel (f.nimra, kNaN, true); }, nimraOf, rig::level, 1.0, "NIMRA LEVEL" },
        { "level -inf", [] (auto& f) { f.engine.setFieldLevel (f.nimra, -kInf, true); }, nimraOf, rig::level, 0.0, "NIMRA LEVEL" },
        { "pan high", [] (auto& f) { f.engine.setFieldPan (f.nimra, 1.5f, true); }, nimraOf, rig::pan, 1.0, "NIMRA PAN" },
        { "pan low", [] (auto& f) { f.engine.setFieldPan (f.nimra, -7.0f, true); }, nimraOf, rig::pan, -1.0, "NIMRA PAN" },
        { "pan NaN", [] (auto& f) { f.engine.setFieldPan (f.nimra, kNaN, true); }, nimraOf, rig::pan, 0.0, "NIMRA PAN" },
        { "pan inf", [] (auto& f) { f.engine.setFieldPan (f.nimra, kInf, true); }, nimraOf, rig::pan, 1.0, "NIMRA PAN" },
        { "pan float", [] (auto& f) { f.engine.setFieldPan (f.nimra, 0.3f, true); }, nimraOf, rig::pan, (double) 0.3f, "NIMRA PAN" },
        { "amount high", [] (auto& f) { f.engine.setGateAmount (f.gate, 1.5f, true); }, gateOf, rig::amount, 1.0, "GATE TORVEL > MAIN OUT" },
        { "amount low", [] (auto& f) { f.engine.setGateAmount (f.gate, -0.5f, true); }, gateOf, rig::amount, 0.0, "GATE TORVEL > MAIN OUT" },
        { "amount NaN", [] (auto& f) { f.engine.setGateAmount (f.gate, kNaN, true); }, gateOf, rig::amount, 0.0, "GATE TORVEL > MAIN OUT" },
        { "amount inf", [] (auto& f) { f.engine.setGateAmount (f.gate, kInf, true); }, gateOf, rig::amount, 1.0, "GATE TORVEL > MAIN OUT" },
        { "amount -inf", [] (auto& f) { f.engine.setGateAmount (f.gate, -kInf, true); }, gateOf, rig::amount, 0.0, "GATE TORVEL > MAIN OUT" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Hides nothing but replaces the fixture's rig for this case: each row needs its own empty
        // history for the count of 1 to hold.
        EditRig f;
        c.set (f);
        const auto value = c.tree (f)[c.property];
        // The cast below would also accept an integer or a numeric string, so the stored type is
        // checked separately.
        EXPECT_TRUE (value.isDouble());
        EXPECT_EQ ((double) value, c.stored);
        EXPECT_EQ (entries (f.engine.undoManager), 1);
        EXPECT_EQ (lastLabel (f.engine.undoManager), c.label);
    }
}

TEST_F (EditFixture, TogglesStepOnlyWhenTheStateChanges)
{
    // Already on: nothing at all.
    engine.setFieldOn (nimra, true);
    EXPECT_EQ (entries (engine.undoManager), 0);

    engine.setFieldOn (nimra, false);
    EXPECT_EQ (lastLabel (engine.undoManager), "NIMRA OFF");
    EXPECT_FALSE ((bool) nimraField()[rig::on]);
    engine.setFieldOn (nimra, true);
    EXPECT_EQ (lastLabel (engine.undoManager), "NIMRA ON");

    engine.setGateOn (gate, false);
    EXPECT_EQ (lastLabel (engine.undoManager), "CLOSE TORVEL > MAIN OUT");
    // The gate is already closed, so this call adds nothing. The four entries counted below are
    // off, on, close and open.
    engine.setGateOn (gate, false);
    engine.setGateOn (gate, true);
    EXPECT_EQ (lastLabel (engine.undoManager), "OPEN TORVEL > MAIN OUT");
    EXPECT_EQ (entries (engine.undoManager), 4);

    // A FIELD without `on` counts as off here: switching it off leaves rig and history alone.
    nimraField().removeProperty (rig::on, nullptr);
    // Taken after the removal, so the comparison shows whether the setter wrote the property back.
    // The removal itself passes no undo manager and leaves the count at 4.
    const auto xml = engine.rigTree.toXmlString();
    engine.setFieldOn (nimra, false);
    EXPECT_EQ (engine.rigTree.toXmlString(), xml);
    EXPECT_EQ (entries (engine.undoManager), 4);
}

TEST_F (EditFixture, AGestureIsOneEntryThatOneUndoTakesBack)
{
    // Sets the value the undo must return to. Clearing the history afterwards leaves only the
    // gesture to be counted.
    engine.setFieldLevel (nimra, 0.2f, true);
    engine.undoManager.clearUndoHistory();

    engine.setFieldLevel (nimra, 0.3f, true);
    // The final argument is true for the write that opens the step and false for those that join
    // it. The values run from 0.3 to about 0.88, inside the level range, so clamping plays no
    // part.
    for (int i = 0; i < 30; ++i)
        engine.setFieldLevel (nimra, 0.3f + 0.02f * (float) i, false);
    EXPECT_EQ (entries (engine.undoManager), 1);
    EXPECT_EQ (lastLabel (engine.undoManager), "NIMRA LEVEL");

    engine.undoManager.undo();
    EXPECT_EQ ((double) nimraField()[rig::level], (double) 0.2f);
}

TEST_F (EditFixture, MuteAndSoloAreHeardButNeverInTheHistory)
{
    Counter counter;
    engine.rigTree.addListener (&counter);

    // This step is still open when mute and solo are written. Had they gone through the undo
    // manager without a step of their own, they would have joined it and the count would still be
    // 1. The checks after the undo rule that out.
    engine.setFieldLevel (nimra, 0.9f, true);
    engine.setFieldMute (nimra, true);
    engine.setFieldSolo (nimra, true);
    EXPECT_TRUE (counter.heard.contains ("mute"));
    EXPECT_TRUE (counter.heard.contains ("solo"));
    EXPECT_EQ (entries (engine.undoManager), 1);

    engine.undoManager.undo();
    EXPECT_TRUE ((bool) nimraField()[rig::mute]);
    EXPECT_TRUE ((bool) nimraField()[rig::solo]);
    EXPECT_EQ ((double) nimraField()[rig::level], 0.5);
    // The counter is a local and dies before the fixture's engine, so the tree must let go of its
    // pointer here.
    engine.rigTree.removeListener (&counter);
}

TEST_F (EditFixture, AnOpenBatchTakesTheWritesIntoItsStep)
{
    Engine::step (engine.undoManager, "MY ACTION");
    // While the depth is above zero, a setter called with true does not open its own step, so the
    // writes join the one opened just before.
    engine.batchDepth = 1;
    engine.setGateAmount (gate, 0.25f, true);
    engine.setFieldOn (nimra, false);
    engine.setTempo (90.0, true);
    engine.batchDepth = 0;

    EXPECT_EQ (entries (engine.undoManager), 1);
    EXPECT_EQ (lastLabel (engine.undoManager), "MY ACTION");
    // One action each for amount, on and tempo. They touch different properties and all differ
    // from the setup values, so none is merged or skipped.
    EXPECT_EQ (engine.undoManager.getNumActionsInCurrentTransaction(), 3);
}

TEST_F (EditFixture, UnknownUidsChangeNothing)
{
    const auto xml = engine.rigTree.toXmlString();
    for (const auto& uid : { juce::String ("0000000000"), juce::String(), nimra, gate })
    {
        // Field setters get gate uids and the other way round.
        const auto notField = uid == nimra ? gate : uid;
        // For both nimra and gate, the field setters receive the gate's uid and the gate setters
        // receive nimra's. The unknown and the empty uid pass through unchanged.
        const auto notGate = uid == gate ? nimra : uid;
        engine.setFieldOn (notField, false);
        engine.setFieldPan (notField, 0.5f, true);
        engine.setFieldLevel (notField, 0.5f, true);
        engine.setFieldMute (notField, true);
        engine.setFieldSolo (notField, true);
        engine.setGateOn (notGate, false);
        engine.setGateAmount (notGate, 0.5f, true);
    }
    // Mute and solo stay out of the history, so a stray write from them would show only in this
    // comparison.
    EXPECT_EQ (engine.rigTree.toXmlString(), xml);
    EXPECT_EQ (entries (engine.undoManager), 0);
    EXPECT_FALSE (engine.gate ("0000000000").isValid());
    // Shows that the lookup does find a real gate, so the invalid result above is not simply a
    // lookup that finds nothing.
    EXPECT_EQ (engine.gate (gate)[rig::uid].toString(), gate);
}

TEST_F (EditFixture, UndoAndRedoRestoreTheRigExactly)
{
    const std::vector<std::pair<const char*, std::function<void (EditRig&)>>> cases {
        { "tempo", [] (auto& f) { f.engine.setTempo (140.0, true); } },
        { "master", [] (auto& f) { f.engine.setMasterLevel (0.7f, true); } },
        { "on", [] (auto& f) { f.engine.setFieldOn (f.nimra, false); } },
        { "pan", [] (auto& f) { f.engine.setFieldPan (f.nimra, -0.4f, true); } },
        { "level", [] (auto& f) { f.engine.setFieldLevel (f.nimra, 0.8f, true); } },
        { "gate on", [] (auto& f) { f.engine.setGateOn (f.gate, false); } },
        { "amount", [] (auto& f) { f.engine.setGateAmount (f.gate, 0.6f, true); } },
    };
    for (const auto& [what, action] : cases)
    {
        SCOPED_TRACE (what);
        EditRig f;
        const auto before = f.engine.rigTree.toXmlString();
        action (f);
        const auto after = f.engine.rigTree.toXmlString();
        // Guards the checks below: if the action changed nothing, comparing the tree after undo
        // and redo would prove nothing.
        EXPECT_NE (before, after);
        f.engine.undoManager.undo();
        EXPECT_EQ (f.engine.rigTree.toXmlString(), before);
        f.engine.undoManager.redo();
        EXPECT_EQ (f.engine.rigTree.toXmlString(), after);
    }
}
