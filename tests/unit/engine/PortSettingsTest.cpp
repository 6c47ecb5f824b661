/*
 * Exercises the engine's port, clock and lookahead settings and the text that explains why a gate
 * passes nothing. A setter opens a labelled undo step and writes a bounded value into the rig
 * tree, adding the port's entry under PORTS within that same step if it has none. Inside an open
 * batch the setters join the step already there. The tests read the tree and the undo history, and
 * the gate test also runs a sync, whose findings come first in the explanation.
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

// The engine comes last because members are built in declaration order and its initialiser needs
// the maker and the hub. They are also destroyed after it, in reverse order.
struct PortRig
{
    // Looked up anew on each call, so it follows the tree through undo and redo.
    juce::ValueTree ports() const { return engine.rigTree.getChildWithName (rig::PORTS); }

    TestMaker maker;
    TestPortHub hub { { "KEYS" }, { "SYNTH" } };
    Engine engine { maker, hub };
};
} // namespace

TEST (PortSettings, SwitchingAPortMakesItsEntryInsideTheStep)
{
    PortRig r;
    // The hub has no port called X; a setting can be stored for a port that is not present.
    r.engine.setPortOn ("out", "X", true);
    // Creating the entry and switching it on count as one undo entry, so the single undo below
    // removes the port altogether and leaves no bare entry behind.
    EXPECT_EQ (entries (r.engine.undoManager), 1);
    EXPECT_EQ (lastLabel (r.engine.undoManager), "MIDI OUT X ON");
    ASSERT_EQ (r.ports().getNumChildren(), 1);
    const auto x = r.ports().getChild (0);
    EXPECT_EQ (x[rig::dir].toString(), "out");
    EXPECT_EQ (x[rig::name].toString(), "X");
    EXPECT_TRUE ((bool) x[rig::on]);
    EXPECT_FALSE ((bool) x[rig::clock]);
    r.engine.undoManager.undo();
    EXPECT_EQ (r.ports().getNumChildren(), 0);

    // Switching off a port without an entry still creates one, which records the choice.
    r.engine.setPortOn ("in", "Y", false);
    EXPECT_EQ (lastLabel (r.engine.undoManager), "MIDI IN Y OFF");
    ASSERT_EQ (r.ports().getNumChildren(), 1);
    EXPECT_FALSE ((bool) r.ports().getChild (0)[rig::on]);
    r.engine.setPortOn ("in", "Y", true);
    EXPECT_EQ (lastLabel (r.engine.undoManager), "MIDI IN Y ON");
    ASSERT_EQ (r.ports().getNumChildren(), 1);
    EXPECT_TRUE ((bool) r.ports().getChild (0)[rig::on]);

    // Already so: the step opens but nothing joins it.
    const int before = entries (r.engine.undoManager);
    r.engine.setPortOn ("in", "Y", true);
    EXPECT_EQ (entries (r.engine.undoManager), before);

    // Any direction but "in" is an output; names keep their case and are looked up exactly.
    r.engine.setPortOn ("sideways", "y", true);
    EXPECT_EQ (lastLabel (r.engine.undoManager), "MIDI OUT y ON");
    // The input Y and the new output y; X went with the undo.
    EXPECT_EQ (r.ports().getNumChildren(), 2);
}

TEST (PortSettings, LabelsAndStoredValues)
{
    // Pairs a setter call with the label it must leave and the value it must store. They differ
    // when a value is out of bounds: the label shows what was asked for, the tree what was kept.
    struct Case
    {
        const char* what;
        std::function<void (Engine&)> set;
        juce::String label;
        std::function<juce::var (PortRig&)> read;
        juce::var stored;
    };
    auto follow = [] (PortRig& r) { return r.engine.rigTree[rig::follow]; };
    auto lookahead = [] (PortRig& r) { return r.engine.rigTree[rig::lookahead]; };
    // Child 0 is the entry that setPortLate itself adds to a port list that starts empty.
    auto lateOfX = [] (PortRig& r) { return r.ports().getChild (0)[rig::late]; };
    // Lookahead is stored within 0..200 and lateness within 0..250, so 250 ms of lookahead keeps
    // its label but is stored as 200. Labels round exact halves to the even digit: 12.5 shows 12,
    // 13.5 shows 14 and 3.25 shows 3.2, while the stored value is not rounded. NaN becomes 0 in
    // both. Rows with two calls first store something for the second to replace.
    const std::vector<Case> cases {
        { "follow", [] (Engine& e) { e.setFollow ("KEYS"); }, "CLOCK: FOLLOW KEYS", follow, "KEYS" },
        { "follow absent port", [] (Engine& e) { e.setFollow ("Gone:1"); }, "CLOCK: FOLLOW Gone:1", follow, "Gone:1" },
        { "own clock", [] (Engine& e) { e.setFollow ("KEYS"); e.setFollow ({}); }, "CLOCK: THE RIG'S OWN", follow, "" },
        { "lookahead high", [] (Engine& e) { e.setLookahead (250.0); }, "LOOKAHEAD 250 ms", lookahead, 200.0 },
        { "lookahead half down", [] (Engine& e) { e.setLookahead (12.5); }, "LOOKAHEAD 12 ms", lookahead, 12.5 },
        { "lookahead half up", [] (Engine& e) { e.setLookahead (13.5); }, "LOOKAHEAD 14 ms", lookahead, 13.5 },
        { "lookahead low", [] (Engine& e) { e.setLookahead (-5.0); }, "LOOKAHEAD -5 ms", lookahead, 0.0 },
        { "lookahead NaN", [] (Engine& e) { e.setLookahead (10.0); e.setLookahead (std::nan ("")); }, "LOOKAHEAD 0 ms", lookahead, 0.0 },
        { "lookahead inf", [] (Engine& e) { e.setLookahead (std::numeric_limits<double>::infinity()); }, "LOOKAHEAD inf ms", lookahead, 200.0 },
        { "late high", [] (Engine& e) { e.setPortLate ("X", 300.0); }, "X LATE 300.0 ms", lateOfX, 250.0 },
        { "late exact", [] (Engine& e) { e.setPortLate ("X", 3.25); }, "X LATE 3.2 ms", lateOfX, 3.25 },
        { "late whole", [] (Engine& e) { e.setPortLate ("X", 12.0); }, "X LATE 12.0 ms", lateOfX, 12.0 },
        { "late low", [] (Engine& e) { e.setPortLate ("X", -1.0); }, "X LATE -1.0 ms", lateOfX, 0.0 },
        { "late NaN", [] (Engine& e) { e.setPortLate ("X", std::nan ("")); }, "X LATE 0.0 ms", lateOfX, 0.0 },
        { "late -inf", [] (Engine& e) { e.setPortLate ("X", -std::numeric_limits<double>::infinity()); }, "X LATE -inf ms", lateOfX, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PortRig r;
        c.set (r.engine);
        EXPECT_EQ (lastLabel (r.engine.undoManager), c.label);
        EXPECT_EQ (c.read (r), c.stored);
        // Guards the numeric rows against a stored NaN or infinity. The text rows pass easily,
        // since text without a number converts to 0.
        EXPECT_TRUE (std::isfinite ((double) c.read (r)));
    }
}

TEST (PortSettings, LateMakesAnOffOutputEntryOnlyWhenMissing)
{
    PortRig r;
    r.engine.setPortOn ("out", "X", true);
    // X already has an output entry, so only its lateness changes and it stays on.
    r.engine.setPortLate ("X", 40.0);
    ASSERT_EQ (r.ports().getNumChildren(), 1);
    EXPECT_TRUE ((bool) r.ports().getChild (0)[rig::on]);

    r.engine.setPortOn ("in", "Y", true);
    r.engine.setPortLate ("Y", 5.0);   // the input's entry is not an output's
    // Output X, input Y and now output Y, which is child 2. It is made switched off, so entering a
    // lateness does not start sending to the port.
    ASSERT_EQ (r.ports().getNumChildren(), 3);
    const auto y = r.ports().getChild (2);
    EXPECT_EQ (y[rig::dir].toString(), "out");
    EXPECT_FALSE ((bool) y[rig::on]);
    EXPECT_FALSE ((bool) y[rig::clock]);
    EXPECT_EQ ((double) y[rig::late], 5.0);
}

TEST (PortSettings, AnOpenBatchTakesEverySetting)
{
    PortRig r;
    // The step is opened and named before the batch, since the setters neither open nor name one
    // while batchDepth is above 0. Without the batch the four settings would leave four entries.
    Engine::step (r.engine.undoManager, "RIVER");
    r.engine.batchDepth = 1;
    r.engine.setPortOn ("out", "SYNTH", true);
    r.engine.setFollow ("KEYS");
    r.engine.setPortLate ("SYNTH", 8.0);
    r.engine.setLookahead (20.0);
    r.engine.batchDepth = 0;
    EXPECT_EQ (entries (r.engine.undoManager), 1);
    EXPECT_EQ (lastLabel (r.engine.undoManager), "RIVER");
}

// Compares the whole tree as XML, so an entry that undo left behind would show, as would a changed
// property the test does not name.
TEST (PortSettings, UndoAndRedoRestoreTheRigExactly)
{
    const std::vector<std::pair<const char*, std::function<void (Engine&)>>> cases {
        { "new port on", [] (Engine& e) { e.setPortOn ("out", "SYNTH", true); } },
        { "new port off", [] (Engine& e) { e.setPortOn ("in", "KEYS", false); } },
        { "follow", [] (Engine& e) { e.setFollow ("KEYS"); } },
        { "late of a new entry", [] (Engine& e) { e.setPortLate ("SYNTH", 30.0); } },
        { "lookahead", [] (Engine& e) { e.setLookahead (60.0); } },
    };
    for (const auto& [what, action] : cases)
    {
        SCOPED_TRACE (what);
        PortRig r;
        const auto before = r.engine.rigTree.toXmlString();
        action (r.engine);
        const auto after = r.engine.rigTree.toXmlString();
        // Without this, an action that did nothing would pass the undo and redo checks.
        EXPECT_NE (before, after);
        r.engine.undoManager.undo();
        EXPECT_EQ (r.engine.rigTree.toXmlString(), before);
        r.engine.undoManager.redo();
        EXPECT_EQ (r.engine.rigTree.toXmlString(), after);
    }
}

TEST (GateWhy, TheSyncReasonFirstThenClosedThenZero)
{
    PortRig r;
    // The hub offers only SYNTH as an output, so this gate leads to a port that is not there. The
    // engine reports that only after a sync.
    const auto plain = r.engine.addGate (rig::kMidi, "midiin:KEYS", "midiout:Nowhere");
    ASSERT_TRUE (plain.isNotEmpty());
    EXPECT_EQ (r.engine.gateWhy (plain), "");   // dug a moment ago: no sync has run

    r.engine.setGateAmount (plain, 0.0f, true);
    EXPECT_EQ (r.engine.gateWhy (plain), "AMOUNT AT ZERO");
    // The amount is still 0, so both reasons apply and being closed outranks it.
    r.engine.setGateOn (plain, false);
    EXPECT_EQ (r.engine.gateWhy (plain), "CLOSED  (ITS AMOUNT STAYS)");
    // A gate without the property counts as closed, not as open by default.
    r.engine.gate (plain).removeProperty (rig::on, nullptr);
    EXPECT_EQ (r.engine.gateWhy (plain), "CLOSED  (ITS AMOUNT STAYS)");

    // The output is not there: the sync's reason wins, closed or not.
    r.engine.sync();
    const auto reason = r.engine.gateWhy (plain);
    EXPECT_TRUE (reason.contains ("Nowhere")) << reason;

    // An id that belongs to no gate gives an empty text.
    EXPECT_EQ (r.engine.gateWhy ("0123456789"), "");
}
