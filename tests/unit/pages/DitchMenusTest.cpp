/*
 * Checks the menus of a field and of the empty ground as text lines, then feeds item ids back as
 * if they had been picked and looks at the rig, the undo steps and the messages. Building a
 * field's menu also fills two lists, and ids from 1000 and from 2000 are positions in them, so a
 * pick is only meaningful against the menu built last. A pick that changes the rig is expected to
 * be one undo step, and an id that no longer fits anything is expected to leave no trace.
 */
#include "DitchFixture.h"

namespace vesk::test
{
namespace
{
class DitchMenus : public Ditch
{
protected:
    // The targets are emptied first because an id of 2000 + n means entry n of this list;
    // leftovers from another field's menu would shift the numbers.
    juce::StringArray fieldMenu (const juce::String& uid)
    {
        targets.clear();
        return menuLines (page->fieldMenuItems (card (uid), targets, after));
    }

    // Uses the lists of the last fieldMenu() call, so build the menu of the same field first. It
    // goes straight to the handler, without a popup on the screen.
    void choose (const juce::String& uid, int id) { page->fieldMenuChosen (id, uid, targets, after); }

    // Each entry is a kind and an endpoint with a bar between them, such as "audio|out:1" for TO
    // MAIN OUT.
    juce::StringArray targets;
    // Products offered under ADD AFTER: id 1000 is after[0], 1001 is after[1].
    std::vector<ProductInfo> after;
};
} // namespace

// SHIFTER is in the rig but missing from the sends because it takes no audio. The send ids run on
// without gaps, fields first, so MAIN OUT lands on 2002 after the two effects.
TEST_F (DitchMenus, FieldMenuOfAnInstrumentOffersSendsToWhatTakesAudioThenTheOutputs)
{
    const auto bell = add ("VESK BELL");
    add ("VESK GAIN");
    add ("VESK KEEPER");
    add ("VESK SHIFTER");

    EXPECT_EQ (joined (fieldMenu (bell)), joined (juce::StringArray ({ "# BELL",
                                                     "1 TURN OFF (EVERY SETTING STAYS)",
                                                     "2 RESET BELL  (LEVEL BACK TO 0 dB, ON)",
                                                     "---",
                                                     "3 OPEN BELL'S WINDOW",
                                                     "> ADD AFTER (INTO THE CHAIN)",
                                                     "  # EFFECTS",
                                                     "  1000 GAIN",
                                                     "  1001 KEEPER",
                                                     "> DIG A GATE",
                                                     "  2000 SEND TO GAIN",
                                                     "  2001 SEND TO KEEPER",
                                                     "  2002 TO MAIN OUT",
                                                     "4 REMOVE FROM THE RIG  (UNDO BRINGS IT BACK, WITH ITS SOUND)",
                                                     "---",
                                                     "5 MIDI LEARN  -  LEVEL",
                                                     "6 MIDI LEARN  -  ON / OFF" })));
    // The uid in this entry is new on each run, so only the kind before the bar is compared.
    EXPECT_EQ (targets[0].upToFirstOccurrenceOf ("|", false, false), "audio");
    EXPECT_EQ (targets[2], "audio|out:1");
}

TEST_F (DitchMenus, DigTargetsOfAMidiToolAndOfAFieldThatWouldLoop)
{
    const auto bell = add ("VESK BELL");
    const auto gain = add ("VESK GAIN");
    const auto keeper = add ("VESK KEEPER");
    const auto shifter = add ("VESK SHIFTER");
    engine.addGate (rig::kAudio, "field:" + gain, "field:" + keeper);
    settle();

    // No audio out: only MIDI targets, fields that take MIDI first, then the outputs; an OFF port says so.
    auto lines = fieldMenu (shifter);
    // The place of the heading depends on which items a field has, so the lines below it are found
    // relative to it.
    const int dig = lines.indexOf ("> DIG A GATE");
    ASSERT_GE (dig, 0);
    EXPECT_EQ (lines[dig + 1], "  2000 MIDI TO BELL");
    EXPECT_EQ (lines[dig + 2], "  2001 MIDI TO SYNTH  (TURNS THE PORT ON)");
    EXPECT_FALSE (lines.contains ("> ADD AFTER (INTO THE CHAIN)"));
    EXPECT_FALSE (lines.contains ("5 MIDI LEARN  -  LEVEL"));

    // KEEPER already takes GAIN's water: a send back would run in a circle.
    lines = fieldMenu (keeper);
    // The ids close up when a target is left out: with GAIN refused, MAIN OUT takes 2000, which
    // also shows that no field is offered before it.
    EXPECT_FALSE (lines.contains ("  2000 SEND TO GAIN"));
    EXPECT_TRUE (lines.contains ("  2000 TO MAIN OUT"));

    // Choosing the OFF port switches it on and digs the gate.
    fieldMenu (shifter);
    choose (shifter, 2001);
    EXPECT_TRUE (engine.portOn ("out", "SYNTH"));
    EXPECT_TRUE (engine.findGate (rig::kMidi, "field:" + shifter, "midiout:SYNTH").isValid());
    juce::ignoreUnused (bell);
}

// A field whose product could not be made keeps its window item, switched off. A hardware box has
// no window at all, so the item is absent and BOX SETTINGS is there instead.
TEST_F (DitchMenus, OpenIsOffWithoutAPlugInAndABoxHasItsSettings)
{
    maker.failing.add ("VESK DRONE");
    const auto drone = add ("VESK DRONE");
    EXPECT_TRUE (fieldMenu (drone).contains ("3 OPEN DRONE'S WINDOW (off)"));

    // The box is written by hand with just the properties this menu needs; the fixed uid lets the
    // test ask for it by name.
    juce::ValueTree box (rig::FIELD);
    box.setProperty (rig::uid, "00000000bb", nullptr).setProperty (rig::product, "MY SYNTH", nullptr)
        .setProperty (rig::kind, rig::kHardware, nullptr).setProperty (rig::hwPair, 1, nullptr);
    fields().appendChild (box, &engine.undoManager);
    settle();
    const auto lines = fieldMenu ("00000000bb");
    EXPECT_TRUE (lines.contains ("9 BOX SETTINGS...  (PORT, CHANNEL, ITS INPUTS, LATE)"));
    EXPECT_FALSE (lines.joinIntoString ("\n").contains ("WINDOW"));
}

TEST_F (DitchMenus, ResetIsOneStepEvenWithAMacroArmed)
{
    const auto bell = add ("VESK BELL");
    engine.setFieldLevel (bell, 0.3f, true);
    engine.setFieldOn (bell, false);
    // The macro is armed last, so the reset is the first change made while it waits for something
    // to map. The reset must not be taken for a control the user moved.
    engine.armMacroMap (1);
    const int before = steps();

    fieldMenu (bell);
    choose (bell, 2);

    EXPECT_EQ (steps(), before + 1);
    EXPECT_EQ (lastStep(), "RESET BELL");
    EXPECT_EQ ((double) engine.field (bell)[rig::level], 1.0);
    EXPECT_TRUE ((bool) engine.field (bell)[rig::on]);
    // A depth left above 0 would mean that the reset opened a batch without closing it.
    EXPECT_EQ (engine.batchDepth, 0);

    // A single undo brings back both the level and the OFF state, which shows that the two writes
    // share one step.
    engine.undoManager.undo();
    EXPECT_NEAR ((double) engine.field (bell)[rig::level], 0.3, 1e-6);
    EXPECT_FALSE ((bool) engine.field (bell)[rig::on]);
    EXPECT_TRUE (engine.macroTargets (1).isEmpty());
}

TEST_F (DitchMenus, RemoveTakesGatesBothWaysInOneStepAndUndoBringsTheSoundBack)
{
    const auto bell = add ("VESK BELL");
    const auto gain = add ("VESK GAIN");
    engine.addGate (rig::kAudio, "field:" + bell, "field:" + gain);
    settle();
    // The text is set on the running product and not in the rig, so it can only come back if
    // removing the field saves the product's state first.
    auto* hosted = dynamic_cast<TestProduct*> (engine.fieldNode (gain)->inner.get());
    ASSERT_NE (hosted, nullptr);
    hosted->stateText = "WARM";
    const int gatesBefore = gates().getNumChildren();
    const int before = steps();

    fieldMenu (gain);
    choose (gain, 4);
    EXPECT_FALSE (engine.field (gain).isValid());
    EXPECT_EQ (gates().getNumChildren(), gatesBefore - 2);   // BELL > GAIN and GAIN > MAIN OUT
    EXPECT_EQ (steps(), before + 1);
    EXPECT_EQ (lastStep(), "REMOVE GAIN");

    engine.undoManager.undo();
    settle();
    EXPECT_EQ (gates().getNumChildren(), gatesBefore);
    // The node is looked up afresh, since the pointer taken earlier belonged to the field before
    // its removal.
    ASSERT_NE (engine.fieldNode (gain), nullptr);
    EXPECT_EQ (dynamic_cast<TestProduct*> (engine.fieldNode (gain)->inner.get())->stateText, "WARM");
}

// BELL starts with gates to MAIN OUT and to KEEPER's side chain. Adding GAIN after it moves both
// to GAIN and leaves BELL with a single gate into GAIN at amount 1, so the effect sits in the
// whole path. All of it is one step.
TEST_F (DitchMenus, AddAfterTakesOverTheOutgoingGates)
{
    const auto bell = add ("VESK BELL");
    const auto keeper = add ("VESK KEEPER");
    engine.addGate (rig::kAudio, "field:" + bell, "field:" + keeper + ":side");
    settle();
    const int before = steps();
    // A ValueTree is a handle to shared data, so a plain assignment would change along with the
    // rig; createCopy() keeps the state as it was.
    const auto gatesBefore = gates().createCopy();

    fieldMenu (bell);
    ASSERT_EQ (after.size(), 2u);
    ASSERT_EQ (after[0].name, "VESK GAIN");
    choose (bell, 1000);

    // A new field is appended to the rig, so the last child is the effect just added.
    const auto gain = fields().getChild (fields().getNumChildren() - 1)[rig::uid].toString();
    EXPECT_EQ (lastStep(), "ADD GAIN AFTER BELL");
    EXPECT_EQ (steps(), before + 1);
    EXPECT_EQ (said.strings.getLast(), "ADDED  |  GAIN AFTER BELL");

    juce::StringArray fromBell;
    for (const auto& g : gates())
        if (g[rig::src].toString() == "field:" + bell && g[rig::kind].toString() == rig::kAudio)
            fromBell.add (g[rig::dst].toString() + " " + juce::String ((double) g[rig::amount]));
    EXPECT_EQ (joined (fromBell), joined (juce::StringArray ({ "field:" + gain + " 1" })));
    EXPECT_TRUE (engine.findGate (rig::kAudio, "field:" + gain, rig::kMain).isValid());
    EXPECT_TRUE (engine.findGate (rig::kAudio, "field:" + gain, "field:" + keeper + ":side").isValid());

    engine.undoManager.undo();
    EXPECT_FALSE (engine.field (gain).isValid());
    EXPECT_TRUE (gates().isEquivalentTo (gatesBefore));
}

TEST_F (DitchMenus, AddAfterAFieldWhoseWaterGoesNowhere)
{
    const auto bell = add ("VESK BELL");
    // Adding BELL also dug its gate to MAIN OUT, which has to go before its water runs nowhere.
    engine.removeGate (engine.findGate (rig::kAudio, "field:" + bell, rig::kMain)[rig::uid].toString());
    fieldMenu (bell);
    choose (bell, 1000);

    // BELL is child 0, so the new effect is child 1.
    const auto gain = fields().getChild (1)[rig::uid].toString();
    EXPECT_TRUE (engine.findGate (rig::kAudio, "field:" + bell, "field:" + gain).isValid());
    for (const auto& g : gates())
        EXPECT_NE (g[rig::src].toString(), "field:" + gain) << "the new effect digs nothing of its own";
}

TEST_F (DitchMenus, LearnItemsArmTheTargetAndStaleChoicesDoNothing)
{
    const auto bell = add ("VESK BELL");
    fieldMenu (bell);
    choose (bell, 5);
    EXPECT_EQ (engine.learnTarget, "field:" + bell + ":level");
    EXPECT_EQ (said.strings.getLast(), "MIDI LEARN  |  BELL LEVEL  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER");
    choose (bell, 6);
    EXPECT_EQ (engine.learnTarget, "field:" + bell + ":on");
    EXPECT_EQ (said.strings.getLast(), "MIDI LEARN  |  BELL ON / OFF  |  PRESS A BUTTON ON YOUR CONTROLLER");

    const int before = steps();
    // 0 is what a menu gives when it is dismissed. 1002 lies past the two products and 2099 past
    // the targets, so both lists have to be checked for their length before they are read.
    for (int id : { 0, 7, 1002, 2099, -1 })
        choose (bell, id);
    EXPECT_EQ (steps(), before);

    // The field gone while its menu was open: every choice does nothing.
    engine.undoManager.undo();
    ASSERT_FALSE (engine.field (bell).isValid());
    for (int id : { 1, 2, 4, 1000, 2000 })
        choose (bell, id);
    EXPECT_FALSE (engine.field (bell).isValid());
    // Any new step would have cleared the redo history, so being able to redo BELL shows that
    // nothing was written.
    EXPECT_TRUE (engine.undoManager.canRedo()) << "a choice made a step of its own";
}

// Product ids count from 1 here: 1 is list[0], and with five products 6 is the first past the end.
// The id -1 belongs to the switched-off line shown when there are no products, so it must add
// nothing.
TEST_F (DitchMenus, GroundMenuAddsProductsOrABoxAndSaysWhenThereAreNone)
{
    std::vector<ProductInfo> list;
    auto lines = menuLines (page->groundMenuItems (list));
    EXPECT_EQ (lines[0], "# INSTRUMENTS");
    EXPECT_EQ (lines.strings.getLast(), "9000 + HARDWARE  (A BOX ON YOUR DESK)...");
    ASSERT_EQ (list.size(), 5u);

    page->groundMenuChosen (1, list);
    EXPECT_EQ (lastStep(), "ADD BELL");
    EXPECT_EQ (said.strings.getLast(), "ADDED  |  BELL");
    const int before = steps();
    page->groundMenuChosen (6, list);
    page->groundMenuChosen (-1, list);
    EXPECT_EQ (steps(), before);

    maker.list.clear();
    lines = menuLines (page->groundMenuItems (list));
    EXPECT_EQ (joined (lines), joined (juce::StringArray ({ "-1 NO VESK PRODUCTS FOUND ON THIS COMPUTER (off)", "---",
                                           "9000 + HARDWARE  (A BOX ON YOUR DESK)..." })));
}
} // namespace vesk::test
