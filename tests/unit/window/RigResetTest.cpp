/*
 * The tests build a rig tree by hand, load it into an engine made from test doubles, run resetRig
 * on it and read the outcome from the engine's tree. The names passed to resetRig choose the parts
 * to reset, and its returned text and the undo label report what was done. load() empties the undo
 * history last, so a history that is empty again after one undo proves that the whole reset was a
 * single step. The expected values are picked to differ from the loaded ones, so a part that was
 * skipped shows up.
 */
#include "support/TestDoubles.h"
#include "window/RigReset.h"
#include <gtest/gtest.h>

using namespace vesk::zanjara;
using namespace vesk::test;

namespace
{
// A ValueTree is a handle to a shared node, so the returned field is the one inside the rig and a
// caller can still set level, pan or mute on it. The rig must already have its FIELDS child.
juce::ValueTree field (juce::ValueTree rigTree, const juce::String& uid, const juce::String& product, const juce::String& kind)
{
    juce::ValueTree f (rig::FIELD);
    f.setProperty (rig::uid, uid, nullptr);
    f.setProperty (rig::product, product, nullptr);
    f.setProperty (rig::kind, kind, nullptr);
    rigTree.getChildWithName (rig::FIELDS).appendChild (f, nullptr);
    return f;
}

// The on flag is written over whatever newGate chose. Gates are appended in call order, and the
// tests rely on that when they read them by index.
juce::ValueTree gate (juce::ValueTree rigTree, const juce::String& kind, const juce::String& src, const juce::String& dst, double amount, bool on)
{
    auto g = rig::newGate (kind, src, dst, amount);
    g.setProperty (rig::on, on, nullptr);
    rigTree.getChildWithName (rig::GATES).appendChild (g, nullptr);
    return g;
}

class Reset : public ::testing::Test
{
protected:
    // Clearing the history has to come last, or steps left by loading would be counted by the
    // canUndo() checks.
    void load (juce::ValueTree rigTree)
    {
        engine.loadRigTree (rigTree, "RIG");
        engine.prepareFor (48000.0);
        engine.undoManager.clearUndoHistory();
    }

    // The undo description can carry more text after a 0x1f separator; only the part before it is
    // compared. Without a separator the whole description is returned.
    juce::String label() const { return engine.undoManager.getUndoDescription().upToFirstOccurrenceOf ("\x1f", false, false); }

    TestMaker maker;
    TestPortHub hub;
    // Members are built in declaration order and destroyed in reverse, so the maker and the hub
    // must stand before the engine that is constructed from them.
    Engine engine { maker, hub };
};
} // namespace

TEST_F (Reset, SoundOnlyOpensEveryGateAndLevelsTheFieldsInOneStep)
{
    auto r = rig::empty ("R");
    auto bell = field (r, "aaaaaaaaaa", "VESK BELL", rig::kInstrument);
    bell.setProperty (rig::level, 0.3, nullptr);
    bell.setProperty (rig::pan, -1.0, nullptr);
    bell.setProperty (rig::mute, true, nullptr);
    field (r, "bbbbbbbbbb", "VESK GAIN", rig::kEffect).setProperty (rig::ret, true, nullptr);
    gate (r, rig::kAudio, "field:aaaaaaaaaa", rig::kMain, 0.6, false);
    gate (r, rig::kAudio, "field:aaaaaaaaaa", "field:bbbbbbbbbb", 0.2, false);
    r.setProperty (rig::masterLevel, 0.4, nullptr);
    load (r);
    engine.captureStates();   // the reset stores the products' states first, outside the step
    // Taken as text, so later edits of the live tree cannot alter it, and after the capture, so
    // the stored states are on both sides of the comparison below.
    const auto before = engine.rigTree.toXmlString();

    // The label follows the chip order, whatever the order of the ticks.
    EXPECT_EQ (resetRig (engine, { "GATES", "LEVELS" }), "RESET  GATES LEVELS  (UNDO TAKES IT BACK)");
    EXPECT_EQ (label(), "RESET LEVELS GATES");
    auto f = engine.field ("aaaaaaaaaa");
    EXPECT_EQ ((double) f[rig::level], 1.0);
    EXPECT_EQ ((double) f[rig::pan], 0.0);
    EXPECT_TRUE ((bool) f[rig::on]);
    EXPECT_FALSE ((bool) f[rig::mute]);
    EXPECT_EQ ((double) engine.rigTree[rig::masterLevel], 1.0);
    const auto gates = engine.rigTree.getChildWithName (rig::GATES);
    // The target decides the amount: the gate into the main out goes from 0.6 to 1.0, while the
    // one into another field goes from 0.2 to 0.5.
    EXPECT_EQ ((double) gates.getChild (0)[rig::amount], 1.0);
    EXPECT_EQ ((double) gates.getChild (1)[rig::amount], 0.5);
    EXPECT_TRUE ((bool) gates.getChild (1)[rig::on]);

    // One undo takes back all but mute and solo, which are playing, not editing.
    engine.undoManager.undo();
    EXPECT_FALSE (engine.undoManager.canUndo());
    // The bell was loaded muted, so false here means the undo did not bring the mute back.
    EXPECT_FALSE ((bool) engine.field ("aaaaaaaaaa")[rig::mute]);
    // Passing a ValueTree by value does not copy its nodes. Callers must hand in a createCopy() or
    // a freshly parsed tree, or the live rig would lose its mute and solo properties.
    auto withoutPlaying = [] (juce::ValueTree t)
    {
        for (auto f : t.getChildWithName (rig::FIELDS))
        {
            f.removeProperty (rig::mute, nullptr);
            f.removeProperty (rig::solo, nullptr);
        }
        return t;
    };
    EXPECT_TRUE (withoutPlaying (engine.rigTree.createCopy()).isEquivalentTo (withoutPlaying (juce::ValueTree::fromXml (before))))
        << engine.rigTree.toXmlString() << before;
}

TEST_F (Reset, WiringSendsEverySoundToTheMainOutAndTheKeysToTheFirstInstrument)
{
    auto r = rig::empty ("R");
    // The MIDI tool stands ahead of both instruments, so keys arriving at bbbbbbbbbb show that the
    // choice goes by kind and not by first place in the list.
    field (r, "aaaaaaaaaa", "VESK SHIFTER", rig::kMidiTool);
    field (r, "bbbbbbbbbb", "VESK BELL", rig::kInstrument);
    field (r, "cccccccccc", "VESK DRONE", rig::kInstrument);
    field (r, "dddddddddd", "VESK GAIN", rig::kEffect);
    gate (r, rig::kAudio, "field:bbbbbbbbbb", "field:dddddddddd", 1.0, true);
    load (r);

    resetRig (engine, { "WIRING" });
    juce::StringArray wires;
    for (const auto& g : engine.rigTree.getChildWithName (rig::GATES))
    {
        wires.add (g[rig::kind].toString() + " " + g[rig::src].toString() + " > " + g[rig::dst].toString());
        EXPECT_EQ (g[rig::uid].toString().length(), 10);
        EXPECT_EQ ((double) g[rig::amount], 1.0);
    }
    // The old wire from the bell to the gain is gone. Audio gates come first, in field order, then
    // the one MIDI gate; the MIDI tool gets no wire at all.
    EXPECT_EQ (wires.joinIntoString ("|"), "audio field:bbbbbbbbbb > out:1|audio field:cccccccccc > out:1|"
                                           "audio field:dddddddddd > out:1|midi midiin:all > field:bbbbbbbbbb");

    // With GATES too, the new MIDI gate into a field opens at half.
    resetRig (engine, { "WIRING", "GATES" });
    // Child 3 is the MIDI gate, which had 1.0 after WIRING alone. It reads 0.5 only if the GATES
    // amounts are applied to the wires that WIRING has just made.
    EXPECT_EQ ((double) engine.rigTree.getChildWithName (rig::GATES).getChild (3)[rig::amount], 0.5);
}

TEST_F (Reset, EverythingLeavesAnEmptyRigThatUndoBringsBackWithItsSound)
{
    auto r = rig::empty ("R");
    field (r, "aaaaaaaaaa", "VESK BELL", rig::kInstrument);
    gate (r, rig::kAudio, "field:aaaaaaaaaa", rig::kMain, 1.0, true);
    r.setProperty (rig::tempo, 97.0, nullptr);
    r.setProperty (rig::follow, "Clock In", nullptr);
    juce::ValueTree port (rig::PORT);
    port.setProperty (rig::dir, "out", nullptr);
    port.setProperty (rig::name, "Synth", nullptr);
    port.setProperty (rig::clock, true, nullptr);
    r.getChildWithName (rig::PORTS).appendChild (port, nullptr);
    // This link is the control: a learned MIDI assignment belongs to none of the five parts and
    // must outlive even a full reset.
    juce::ValueTree link (rig::LINK);
    link.setProperty (rig::channel, 1, nullptr);
    link.setProperty (rig::cc, 7, nullptr);
    link.setProperty (rig::target, "tempo", nullptr);
    r.getChildWithName (rig::LEARN).appendChild (link, nullptr);
    load (r);
    engine.armMacroMap (1);   // an armed macro must not split the step

    resetRig (engine, resetParts());
    EXPECT_EQ (label(), "RESET LEVELS GATES WIRING CLOCK FIELDS");
    EXPECT_EQ (engine.rigTree.getChildWithName (rig::FIELDS).getNumChildren(), 0);
    EXPECT_EQ (engine.rigTree.getChildWithName (rig::GATES).getNumChildren(), 0);
    EXPECT_EQ ((double) engine.rigTree[rig::tempo], 120.0);
    EXPECT_EQ (engine.rigTree[rig::follow].toString(), "");
    // The port itself stays in the rig; only its clock flag is switched off.
    EXPECT_FALSE ((bool) engine.rigTree.getChildWithName (rig::PORTS).getChild (0)[rig::clock]);
    EXPECT_EQ (engine.rigTree.getChildWithName (rig::LEARN).getNumChildren(), 1);

    engine.undoManager.undo();
    EXPECT_FALSE (engine.undoManager.canUndo());
    // The field is looked up again by uid, since the reset had taken it out of the tree.
    const auto back = engine.field ("aaaaaaaaaa");
    ASSERT_TRUE (back.isValid());
    EXPECT_TRUE (back[rig::state].toString().isNotEmpty());   // captured before it went
    EXPECT_EQ (engine.rigTree.getChildWithName (rig::GATES).getNumChildren(), 1);
    EXPECT_EQ ((double) engine.rigTree[rig::tempo], 97.0);
}

TEST_F (Reset, NothingTickedChangesNothing)
{
    load (rig::empty ("R"));
    EXPECT_EQ (resetRig (engine, {}), "NOTHING TICKED");
    // An empty list must not even open an undo step, or the user would have an undo that does
    // nothing.
    EXPECT_FALSE (engine.undoManager.canUndo());
}
