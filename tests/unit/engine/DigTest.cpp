/*
 * Tests how audio and MIDI gates are dug between the endpoints of a rig, and how each edit is
 * recorded for undo. DigRig writes a known rig past the engine's rules and history; a test then
 * calls the engine and compares the tree, the status texts and the undo steps. Several tests
 * compare the whole rig as XML before the edit, after undo and after redo, so a stray property or
 * a changed order fails them too. Composite edits such as addField count their nesting in
 * batchDepth to stay one step.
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
using vesk::test::entries;

namespace
{

// Property names in the order they were set, so comparing the list also pins that order, which the
// XML follows.
juce::StringArray names (const juce::ValueTree& tree)
{
    juce::StringArray out;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        out.add (tree.getPropertyName (i).toString());
    return out;
}

/** A rig with fields A (effect, gate to the main out), B, C, R (effects, no gates) and a box H.
    The FIELDs and A's gate are put straight into the rig, so the history starts empty. */
struct DigRig
{
    DigRig()
    {
        for (const auto& [uid, product, kind] : { std::tuple { "000000000a", "VESK ALDER", "EFFECT" },
                                                  std::tuple { "000000000b", "VESK BIRCH", "EFFECT" },
                                                  std::tuple { "000000000c", "VESK CEDAR", "EFFECT" },
                                                  std::tuple { "0000000001", "VESK ROOM", "EFFECT" },
                                                  std::tuple { "00000000ff", "OLD POLY", "HARDWARE" } })
        {
            juce::ValueTree f (rig::FIELD);
            f.setProperty (rig::uid, uid, nullptr);
            f.setProperty (rig::product, product, nullptr);
            f.setProperty (rig::kind, kind, nullptr);
            f.setProperty (rig::on, true, nullptr);
            engine.rigTree.getChildWithName (rig::FIELDS).appendChild (f, nullptr);
        }
        // r is a bare uid, unlike a, b, c and h, which are whole endpoints. setSend and returns()
        // deal in uids, addGate in endpoints.
        engine.field (r).setProperty (rig::ret, true, nullptr);
        raw (rig::kAudio, a, rig::kMain);
        engine.onStatus = [this] (const juce::String& text) { said.add (text); };
    }

    // Appends a gate without addGate: no rule is checked, no undo step is made, and channel and
    // transpose are not set. This lets a case start from a loop or a closed gate at will. The
    // returned tree refers to the gate in the rig, so setting a property on it changes the rig.
    juce::ValueTree raw (const juce::String& kind, const juce::String& src, const juce::String& dst, bool loop = false)
    {
        juce::ValueTree g (rig::GATE);
        g.setProperty (rig::uid, rig::newUid(), nullptr);
        g.setProperty (rig::kind, kind, nullptr);
        g.setProperty (rig::src, src, nullptr);
        g.setProperty (rig::dst, dst, nullptr);
        g.setProperty (rig::on, true, nullptr);
        g.setProperty (rig::amount, 1.0, nullptr);
        // Set only when true, as an ordinary gate has no loop property at all.
        if (loop)
            g.setProperty (rig::loop, true, nullptr);
        engine.rigTree.getChildWithName (rig::GATES).appendChild (g, nullptr);
        return g;
    }

    juce::ValueTree gates() const { return engine.rigTree.getChildWithName (rig::GATES); }

    TestMaker maker;
    TestPortHub hub { { "KEYS" }, { "SYNTH" } };
    Engine engine { maker, hub };
    juce::StringArray said;
    const juce::String a { "field:000000000a" }, b { "field:000000000b" }, c { "field:000000000c" },
        h { "field:00000000ff" }, r { "0000000001" };
};

const juce::String kBoxText = " IS A BOX ON YOUR DESK: ITS AUDIO COMES IN ON ITS INPUTS (TO SEND IT AUDIO, DIG TO AN OUTPUT)";
const juce::String kLoopText = "  |  THE WATER RUNS BACK UPHILL, ONE BLOCK LATE, THROUGH A SAFETY (NEVER ABOVE 95 %)";
} // namespace

// An effect or instrument gets a gate to the main out at full amount. The first instrument also
// hears every MIDI input; a second does not, and a MIDI tool gets no gate.
TEST (AddField, EachKindGetsItsGatesInOneStep)
{
    struct Case
    {
        const char* what;
        std::vector<ProductInfo> before;   // added first, history then cleared
        ProductInfo product;
        juce::StringArray gates;           // "kind src dst amount" of the new gates, "F" for the new field
        juce::String label;
    };
    const auto bell = TestMaker::info ("VESK BELL", "INSTRUMENT");
    const auto drone = TestMaker::info ("VESK DRONE", "INSTRUMENT");
    const std::vector<Case> cases {
        { "effect", {}, TestMaker::info ("VESK GAIN", "EFFECT"), { "audio F out:1 1.0" }, "ADD GAIN" },
        { "first instrument", {}, bell, { "audio F out:1 1.0", "midi midiin:all F 1.0" }, "ADD BELL" },
        { "second instrument", { bell }, drone, { "audio F out:1 1.0" }, "ADD DRONE" },
        { "midi tool", {}, TestMaker::info ("VESK SHIFTER", "MIDI"), {}, "ADD SHIFTER" },
        { "no prefix", {}, TestMaker::info ("OTHER", "EFFECT"), { "audio F out:1 1.0" }, "ADD OTHER" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TestMaker maker;
        TestPortHub hub;
        Engine engine (maker, hub);
        for (const auto& p : c.before)
            engine.addField (p);
        // Drops the steps of the fields added first, so exactly one entry must follow.
        engine.undoManager.clearUndoHistory();
        const auto gatesBefore = engine.rigTree.getChildWithName (rig::GATES).getNumChildren();
        const auto before = engine.rigTree.toXmlString();

        const auto uid = engine.addField (c.product);
        EXPECT_EQ (engine.batchDepth, 0);
        EXPECT_EQ (entries (engine.undoManager), 1);
        EXPECT_EQ (lastLabel (engine.undoManager), c.label);

        const auto f = engine.field (uid);
        ASSERT_TRUE (f.isValid());
        EXPECT_EQ (uid.length(), 10);
        EXPECT_EQ (names (f), juce::StringArray ({ "uid", "product", "format", "kind", "on", "level" }));
        EXPECT_EQ (f[rig::product].toString(), c.product.name);
        EXPECT_EQ (f[rig::kind].toString(), c.product.kind);
        EXPECT_TRUE ((bool) f[rig::on]);
        EXPECT_EQ ((double) f[rig::level], 1.0);

        juce::StringArray made;
        const auto gates = engine.rigTree.getChildWithName (rig::GATES);
        // New gates are appended, so those from gatesBefore on belong to this field.
        for (int i = gatesBefore; i < gates.getNumChildren(); ++i)
        {
            const auto g = gates.getChild (i);
            // The uid is not known beforehand, so it is replaced by F to compare with the table.
            made.add ((g[rig::kind].toString() + " " + g[rig::src].toString() + " " + g[rig::dst].toString() + " "
                       + g[rig::amount].toString()).replace ("field:" + uid, "F"));
        }
        EXPECT_EQ (made.joinIntoString (", "), c.gates.joinIntoString (", "));

        engine.undoManager.undo();
        // The undo must take the field and its gates together; a gate left behind would show in
        // the XML.
        EXPECT_EQ (engine.rigTree.toXmlString(), before);
    }
}

// Each case runs on a rig of its own. Rules refuse a dig (empty uid, no step, perhaps a status),
// or choose its amount: 1.0 as a rule, 0.5 for a field already gated to the main out that feeds
// another field's main input, and 0.4 with the loop mark when the audio would come back round.
TEST (AddGate, EveryRuleInItsOrder)
{
    enum Result { none, made, loop };
    struct Case
    {
        const char* what;
        // Runs on the fresh rig before the dig, for the gates that the case needs.
        std::function<void (DigRig&)> setup;
        juce::String kind, src, dst;
        Result result;
        // Compared exactly: the loop amount is stored from a float, so the table holds (double)
        // 0.4f and not 0.4.
        double amount;
        juce::String label;   // of the new step; empty: no step
        juce::String status;  // empty: nothing said
    };
    auto nothing = [] (DigRig&) {};
    // Used only for its endpoint strings; the digs are made in a rig built for each case.
    const DigRig ends;
    // ALDER already runs to the main out, so ALDER > BIRCH gets 0.5, even with that gate closed,
    // while BIRCH > CEDAR gets 1.0. A well-formed field endpoint is accepted even if no such field
    // exists. A box takes MIDI but no audio. A gate already marked as loop is not followed when
    // looking for a circle, which is why the last case is an ordinary gate.
    const std::vector<Case> cases {
        { "inputs to main", nothing, "audio", "in:1", "out:1", made, 1.0, "DIG INPUTS 1-2 > MAIN OUT", {} },
        { "field to field after main", nothing, "audio", ends.a, ends.b, made, 0.5, "DIG ALDER > BIRCH", {} },
        { "field to side chain", nothing, "audio", ends.a, ends.b + ":side", made, 1.0, "DIG ALDER > BIRCH SIDE CHAIN", {} },
        { "closed main still counts", [] (DigRig& d) { d.gates().getChild (0).setProperty (rig::on, false, nullptr); },
          "audio", ends.a, ends.b, made, 0.5, "DIG ALDER > BIRCH", {} },
        { "no main gate", nothing, "audio", ends.b, ends.c, made, 1.0, "DIG BIRCH > CEDAR", {} },
        { "midi field to field", nothing, "midi", ends.a, ends.b, made, 1.0, "DIG ALDER > BIRCH", {} },
        { "every midi in", nothing, "midi", "midiin:all", ends.b, made, 1.0, "DIG EVERY MIDI IN > BIRCH", {} },
        { "to midi out", nothing, "midi", ends.b, "midiout:SYNTH", made, 1.0, "DIG BIRCH > MIDI OUT SYNTH", {} },
        { "missing field", nothing, "audio", "field:0123456789", "out:1", made, 1.0, "DIG ? > MAIN OUT", {} },
        { "invalid source", nothing, "audio", "gate:x", "out:1", none, 0, {}, {} },
        { "invalid destination", nothing, "audio", "in:1", "out:17", none, 0, {}, {} },
        { "same ends", nothing, "audio", ends.a, ends.a, none, 0, {}, {} },
        { "midi from audio input", nothing, "midi", "in:1", ends.a, none, 0, {}, {} },
        { "audio from midi input", nothing, "audio", "midiin:KEYS", ends.a, none, 0, {}, {} },
        { "audio to midi out", nothing, "audio", ends.a, "midiout:SYNTH", none, 0, {}, {} },
        { "midi to side chain", nothing, "midi", ends.a, ends.b + ":side", none, 0, {}, {} },
        { "audio from side chain", nothing, "audio", ends.a + ":side", "out:1", none, 0, {}, {} },
        { "audio into box", nothing, "audio", ends.a, ends.h, none, 0, {}, "NO  |  OLD POLY" + kBoxText },
        { "audio into box side", nothing, "audio", "in:1", ends.h + ":side", none, 0, {},
          "NO  |  OLD POLY SIDE CHAIN" + kBoxText },
        { "audio from box", nothing, "audio", ends.h, ends.b, made, 1.0, "DIG OLD POLY > BIRCH", {} },
        { "midi into box", nothing, "midi", "midiin:all", ends.h, made, 1.0, "DIG EVERY MIDI IN > OLD POLY", {} },
        { "back uphill", [] (DigRig& d) { d.raw ("audio", d.a, d.b); }, "audio", ends.b, ends.a, loop, (double) 0.4f,
          "DIG BIRCH > ALDER", "A LOOP  |  BIRCH > ALDER" + kLoopText },
        { "midi circle", [] (DigRig& d) { d.raw ("audio", d.a, d.b); }, "midi", ends.b, ends.a, none, 0, {},
          "NO  |  BIRCH > ALDER  |  MIDI CAN'T RUN IN A CIRCLE" },
        { "own side chain", nothing, "audio", ends.a, ends.a + ":side", loop, (double) 0.4f,
          "DIG ALDER > ALDER SIDE CHAIN", "A LOOP  |  ALDER > ALDER SIDE CHAIN" + kLoopText },
        { "long circle", [] (DigRig& d) { d.raw ("midi", d.a, d.b); d.raw ("audio", d.b, d.c + ":side"); },
          "audio", ends.c, ends.a, loop, (double) 0.4f, "DIG CEDAR > ALDER", "A LOOP  |  CEDAR > ALDER" + kLoopText },
        { "through a loop gate only", [] (DigRig& d) { d.raw ("audio", d.a, d.b, true); }, "audio", ends.b, ends.a,
          made, 1.0, "DIG BIRCH > ALDER", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DigRig d;
        c.setup (d);
        const auto before = d.engine.rigTree.toXmlString();
        const int count = d.gates().getNumChildren();

        const auto uid = d.engine.addGate (c.kind, c.src, c.dst);

        // Compares the whole list, so a status said twice or out of place fails as well.
        EXPECT_EQ (d.said, c.status.isEmpty() ? juce::StringArray() : juce::StringArray (c.status));
        if (c.result == none)
        {
            EXPECT_TRUE (uid.isEmpty());
            // A refusal must leave nothing behind: no stray property, no empty step.
            EXPECT_EQ (d.engine.rigTree.toXmlString(), before);
            EXPECT_EQ (entries (d.engine.undoManager), 0);
            continue;
        }
        ASSERT_EQ (d.gates().getNumChildren(), count + 1);
        const auto g = d.gates().getChild (count);
        EXPECT_EQ (g[rig::uid].toString(), uid);
        // loop comes last and only on a loop gate; the other eight are on each new gate.
        juce::StringArray expected { "uid", "kind", "src", "dst", "on", "amount", "channel", "transpose" };
        if (c.result == loop)
            expected.add ("loop");
        EXPECT_EQ (names (g), expected);
        EXPECT_EQ (g[rig::kind].toString(), c.kind);
        EXPECT_EQ (g[rig::src].toString(), c.src);
        EXPECT_EQ (g[rig::dst].toString(), c.dst);
        EXPECT_TRUE ((bool) g[rig::on]);
        EXPECT_EQ ((double) g[rig::amount], c.amount);
        EXPECT_EQ ((int) g[rig::channel], 0);
        EXPECT_EQ (entries (d.engine.undoManager), 1);
        EXPECT_EQ (lastLabel (d.engine.undoManager), c.label);

        const auto after = d.engine.rigTree.toXmlString();
        d.engine.undoManager.undo();
        EXPECT_EQ (d.engine.rigTree.toXmlString(), before);
        // Redo must bring back the same uid and property order, not dig afresh.
        d.engine.undoManager.redo();
        EXPECT_EQ (d.engine.rigTree.toXmlString(), after);
    }
}

TEST (AddGate, AnEqualGateIsReopenedNotDuplicated)
{
    DigRig d;
    auto closed = d.raw ("audio", d.b, d.c);
    closed.setProperty (rig::on, false, nullptr);
    closed.setProperty (rig::amount, 0.3, nullptr);
    const auto before = d.engine.rigTree.toXmlString();

    // The equal gate is found by kind, source and destination, then only switched on, so its 0.3
    // survives.
    EXPECT_EQ (d.engine.addGate ("audio", d.b, d.c), closed[rig::uid].toString());
    EXPECT_TRUE ((bool) closed[rig::on]);
    EXPECT_EQ ((double) closed[rig::amount], 0.3);
    EXPECT_EQ (entries (d.engine.undoManager), 1);
    EXPECT_EQ (lastLabel (d.engine.undoManager), "OPEN BIRCH > CEDAR");

    // Open already: the same uid and nothing else.
    const auto open = d.engine.rigTree.toXmlString();
    EXPECT_EQ (d.engine.addGate ("audio", d.b, d.c), closed[rig::uid].toString());
    EXPECT_EQ (d.engine.rigTree.toXmlString(), open);
    EXPECT_EQ (entries (d.engine.undoManager), 1);

    // The kind is part of equality: a MIDI gate between the same fields is a new one.
    EXPECT_NE (d.engine.addGate ("midi", d.b, d.c), closed[rig::uid].toString());

    // One undo for the MIDI gate and one for the reopening.
    d.engine.undoManager.undo();
    d.engine.undoManager.undo();
    EXPECT_EQ (d.engine.rigTree.toXmlString(), before);
}

// wouldLoop asks whether a gate from src to dst would close a circle, that is, whether dst already
// reaches src. With A > B > C in place, C > A is true because A reaches C, but A > C is false
// because nothing leaves C except a loop gate.
TEST (WouldLoop, OnlyFieldGatesThatAreNotLoopsCount)
{
    DigRig d;
    d.raw ("midi", d.a, d.b);                 // A -> B, of any kind
    auto closed = d.raw ("audio", d.b, d.c);  // B -> C, closed still counts
    closed.setProperty (rig::on, false, nullptr);
    d.raw ("audio", d.c, d.h, true);          // C -> H is a loop gate: no edge
    d.raw ("audio", "in:1", d.a);
    d.raw ("midi", "midiin:all", d.a);

    // A :side on the destination counts as the field itself, since its audio enters there too. On
    // the source it counts as no field, and inputs and outputs can't be part of a circle.
    const std::vector<std::tuple<juce::String, juce::String, bool>> cases {
        { d.c, d.a, true },
        { d.b, d.a, true },
        { d.c, d.a + ":side", true },
        { d.c, d.b, true },
        { d.a, d.a + ":side", true },
        { d.a, d.c, false },
        { d.h, d.c, false },   // only through the loop gate
        { d.h, d.a, false },
        { "in:1", d.a, false },
        { "midiin:all", d.a, false },
        { d.a + ":side", d.a, false },
        { d.c, "out:1", false },
        { d.c, "midiout:SYNTH", false },
        { "", "", false },
    };
    for (const auto& [src, dst, loops] : cases)
        EXPECT_EQ (d.engine.wouldLoop (src, dst), loops) << src << " > " << dst;
}

TEST (RemoveGate, FillsInAndUndoPutsItBackInPlace)
{
    DigRig d;
    d.raw ("audio", d.b, "out:1");
    const auto middle = d.raw ("audio", d.a, d.b + ":side", true);
    d.raw ("audio", d.c, "out:1");
    const auto uid = middle[rig::uid].toString();
    const auto before = d.engine.rigTree.toXmlString();

    // An unknown uid is ignored and opens no step.
    d.engine.removeGate ("0123456789");
    EXPECT_EQ (entries (d.engine.undoManager), 0);

    d.engine.removeGate (uid);
    EXPECT_FALSE (d.engine.gate (uid).isValid());
    EXPECT_EQ (lastLabel (d.engine.undoManager), "FILL IN ALDER > BIRCH SIDE CHAIN");
    const auto after = d.engine.rigTree.toXmlString();

    d.engine.undoManager.undo();
    EXPECT_EQ (d.engine.rigTree.toXmlString(), before);
    // ALDER > main and BIRCH > main come before this gate: it was at 2 and must return there, not
    // to the end.
    EXPECT_EQ (d.gates().indexOf (d.engine.gate (uid)), 2);
    d.engine.undoManager.redo();
    EXPECT_EQ (d.engine.rigTree.toXmlString(), after);
}

TEST (Returns, AreTheFieldsMarkedRetInOrder)
{
    TestMaker maker;
    TestPortHub hub;
    Engine engine (maker, hub);
    EXPECT_TRUE (engine.returns().isEmpty());

    DigRig d;
    d.engine.field ("000000000b").setProperty (rig::ret, "1", nullptr);   // as read from a file
    d.engine.field ("000000000c").setProperty (rig::ret, false, nullptr);
    // The text 1 reads as true, and a ret that is present but false does not count. The order is
    // that of the fields in the rig.
    EXPECT_EQ (d.engine.returns(), juce::StringArray ({ "000000000b", "0000000001" }));
}

TEST (SetSend, DigsOnceThenOnlyMovesTheAmount)
{
    DigRig d;
    // Cuts the field: prefix, as setSend takes uids.
    const auto fieldUid = d.a.fromFirstOccurrenceOf (":", false, false);
    const auto before = d.engine.rigTree.toXmlString();

    d.engine.setSend (fieldUid, d.r, 0.7f, true);
    // A ValueTree is a handle on a shared node, and redo puts the same node back, so send keeps
    // showing the live gate to the end of the test.
    auto send = d.engine.findGate ("audio", d.a, "field:" + d.r);
    ASSERT_TRUE (send.isValid());
    EXPECT_EQ ((double) send[rig::amount], (double) 0.7f);
    EXPECT_TRUE ((bool) send[rig::on]);
    EXPECT_EQ (entries (d.engine.undoManager), 1);
    EXPECT_EQ (lastLabel (d.engine.undoManager), "SEND ALDER > ROOM");
    EXPECT_EQ (d.engine.batchDepth, 0);

    // A drag that continues joins the step; zero keeps the gate, open.
    d.engine.setSend (fieldUid, d.r, 0.2f, false);
    d.engine.setSend (fieldUid, d.r, 0.0f, false);
    EXPECT_EQ (entries (d.engine.undoManager), 1);
    EXPECT_TRUE (send.getParent().isValid());
    EXPECT_TRUE ((bool) send[rig::on]);
    EXPECT_EQ ((double) send[rig::amount], 0.0);

    const auto dragged = d.engine.rigTree.toXmlString();
    d.engine.undoManager.undo();
    EXPECT_EQ (d.engine.rigTree.toXmlString(), before);
    d.engine.undoManager.redo();
    EXPECT_EQ (d.engine.rigTree.toXmlString(), dragged);

    // A closed send is opened again by an amount above zero, but not by zero.
    send.setProperty (rig::on, false, nullptr);
    d.engine.setSend (fieldUid, d.r, 0.0f, true);
    EXPECT_FALSE ((bool) send[rig::on]);
    // Amounts are held to 0..1: 3.0 is stored as 1.0, and NaN below as 0.0.
    d.engine.setSend (fieldUid, d.r, 3.0f, true);
    EXPECT_TRUE ((bool) send[rig::on]);
    EXPECT_EQ ((double) send[rig::amount], 1.0);
    d.engine.setSend (fieldUid, d.r, std::numeric_limits<float>::quiet_NaN(), true);
    EXPECT_EQ ((double) send[rig::amount], 0.0);
}

TEST (SetSend, WithoutAGateOrFieldsWritesNothing)
{
    DigRig d;
    const auto fieldUid = d.b.fromFirstOccurrenceOf (":", false, false);
    const auto before = d.engine.rigTree.toXmlString();
    // BIRCH has no send yet, and an amount of zero is no reason to dig one.
    d.engine.setSend (fieldUid, d.r, 0.0f, true);
    d.engine.setSend ("0123456789", d.r, 0.5f, true);
    d.engine.setSend (fieldUid, "0123456789", 0.5f, true);
    EXPECT_EQ (d.engine.rigTree.toXmlString(), before);
    EXPECT_EQ (entries (d.engine.undoManager), 0);

    // Into a box: refused by the dig, said once, nothing written.
    d.engine.setSend (fieldUid, "00000000ff", 0.5f, true);
    EXPECT_EQ (d.engine.rigTree.toXmlString(), before);
    EXPECT_EQ (d.said.size(), 1);

    // No step asked for and no batch open: the dig opens its own step.
    d.engine.setSend (fieldUid, d.r, 0.4f, false);
    // The label is the dig's own; a call with true would have named the step SEND.
    EXPECT_EQ (lastLabel (d.engine.undoManager), "DIG BIRCH > ROOM");
    EXPECT_EQ ((double) d.engine.findGate ("audio", d.b, "field:" + d.r)[rig::amount], (double) 0.4f);
    EXPECT_EQ (entries (d.engine.undoManager), 1);
}

TEST (Batches, ACompositeEditIsOneNewStepNeverMergedIntoThePrevious)
{
    TestMaker maker;
    TestPortHub hub;
    Engine engine (maker, hub);
    engine.setTempo (90.0, true);
    engine.setTempo (95.0, false);   // a gesture left open
    engine.addField (TestMaker::info ("VESK BELL", "INSTRUMENT"));
    EXPECT_EQ (entries (engine.undoManager), 2);
    EXPECT_EQ (lastLabel (engine.undoManager), "ADD BELL");

    engine.undoManager.undo();
    EXPECT_EQ (engine.rigTree.getChildWithName (rig::FIELDS).getNumChildren(), 0);
    EXPECT_EQ (engine.rigTree.getChildWithName (rig::GATES).getNumChildren(), 0);
    // 95, not 90 or the default: the undo took only the field, and the tempo gesture before it is
    // whole.
    EXPECT_EQ ((double) engine.rigTree[rig::tempo], 95.0);

    // Nested inside an outer action: no step of its own, the depth comes back.
    Engine::step (engine.undoManager, "OUTER");
    // Stands for an outer edit that has already opened its step; addField then adds to OUTER and
    // sets no label.
    engine.batchDepth = 1;
    engine.addField (TestMaker::info ("VESK GAIN", "EFFECT"));
    EXPECT_EQ (engine.batchDepth, 1);
    engine.batchDepth = 0;
    EXPECT_EQ (lastLabel (engine.undoManager), "OUTER");
    // The new edit drops the undone ADD BELL from the history, leaving the tempo step and OUTER.
    EXPECT_EQ (entries (engine.undoManager), 2);
}

TEST (Batches, AnEmptiedRigGetsItsContainersBackInsideTheStep)
{
    TestMaker maker;
    TestPortHub hub;
    Engine engine (maker, hub);
    // An invalid tree is loaded, so addField must first make the FIELDS and GATES containers
    // itself, within its own step. Made outside it, they would stay behind after the undo and the
    // XML would differ.
    engine.loadRigTree ({}, "NEW RIG");
    engine.undoManager.clearUndoHistory();
    const auto before = engine.rigTree.toXmlString();

    const auto uid = engine.addField (TestMaker::info ("VESK BELL", "INSTRUMENT"));
    EXPECT_TRUE (engine.field (uid).isValid());
    // BELL is the first instrument: one gate to the main out and one from every MIDI input.
    EXPECT_EQ (engine.rigTree.getChildWithName (rig::GATES).getNumChildren(), 2);
    EXPECT_EQ (entries (engine.undoManager), 1);
    engine.undoManager.undo();
    EXPECT_EQ (engine.rigTree.toXmlString(), before);
}
