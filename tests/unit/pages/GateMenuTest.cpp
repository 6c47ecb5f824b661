/*
 * Checks the menu of a single gate and what each pick does, on a rig with an audio gate from BELL
 * to MAIN OUT and a MIDI gate from every input to BELL. The menu is flattened into plain items so
 * that ids, texts and ticks can be compared, and picks go straight to the handler without a popup.
 * The ids carry their values: 100 + percent for the amount, 300 + channel, 448 + semitones, and a
 * few from 500 for the zones. Picks that change the gate are followed through the undo labels; a
 * split or a MIDI learn only waits for the next input.
 */
#include "pages/GateMenu.h"
#include "unit/pages/PageTesting.h"
#include <gtest/gtest.h>

using namespace vesk::zanjara;
using namespace vesk::test;

namespace
{
struct Item
{
    int id = 0;
    juce::String text;
    bool ticked = false;
};

// The iterator goes down into the submenus, so their items are listed in one row with the rest.
// The entries that merely open a submenu are left out, and so are separators, while the title
// stays as the first item.
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> out;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu == nullptr && ! item.isSeparator)
            out.push_back ({ item.itemID, item.text, item.isTicked });
    }
    return out;
}

// Id 0 is not searched for because it marks lines that can't be picked. The pointer leads into the
// vector passed in, so with a temporary vector it may be used only within the same expression.
const Item* find (const std::vector<Item>& items, int id)
{
    for (const auto& item : items)
        if (item.id == id && id != 0)
            return &item;
    return nullptr;
}

// Without the second argument the iterator stays on the top level, so submenus inside submenus are
// not listed.
juce::StringArray subMenus (const juce::PopupMenu& menu)
{
    juce::StringArray out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            out.add (it.getItem().text);
    return out;
}

struct GateMenuFixture : BellRig
{
    void pick (const juce::String& uid, int id) { ui::gateMenuPicked (engine, uid, id, say); }
};
} // namespace

// An audio gate has an amount and its learn item but no shape, channel or zone; a MIDI gate is the
// other way round. Channel 16 is 300 + 16 = 316, and two octaves down is 448 - 24 = 424.
TEST_F (GateMenuFixture, AudioAndMidiGatesOfferTheirOwnItems)
{
    const auto audioMenu = ui::buildGateMenu (engine, audio);
    EXPECT_EQ (subMenus (audioMenu), juce::StringArray ({ "AMOUNT" }));
    const auto a = itemsOf (audioMenu);
    EXPECT_EQ (a.front().text, "GATE  BELL > MAIN OUT");
    ASSERT_NE (find (a, 1), nullptr);
    EXPECT_EQ (find (a, 1)->text, "CLOSE (ITS AMOUNT STAYS)");
    EXPECT_NE (find (a, 3), nullptr);
    EXPECT_EQ (find (a, 5), nullptr);
    EXPECT_EQ (find (a, 500), nullptr);

    const auto midiMenu = ui::buildGateMenu (engine, midi);
    EXPECT_EQ (subMenus (midiMenu), juce::StringArray ({ "ZONE (A SPLIT)", "CHANNEL IN", "TRANSPOSE" }));
    const auto m = itemsOf (midiMenu);
    EXPECT_EQ (m.front().text, "GATE  EVERY MIDI IN > BELL");
    EXPECT_EQ (find (m, 3), nullptr);   // no MIDI LEARN - AMOUNT
    EXPECT_EQ (find (m, 200), nullptr);
    EXPECT_EQ (find (m, 5)->text, "SHAPE IT...  (ZONE, VELOCITY LAYER, OCTAVE STACK, CHANNEL IN / OUT)");
    EXPECT_EQ (find (m, 4)->text, "MIDI LEARN  -  OPEN / CLOSE");
    EXPECT_EQ (find (m, 448 + 12)->text, "+12  (AN OCTAVE)");
    EXPECT_EQ (find (m, 448 - 24)->text, "-24  (TWO OCTAVES)");
    EXPECT_EQ (find (m, 448 + 7)->text, "+7");
    EXPECT_EQ (find (m, 316)->text, "ONLY CHANNEL 16");
    EXPECT_TRUE (find (m, 300)->ticked);   // every channel
    EXPECT_TRUE (find (m, 448)->ticked);   // transpose 0

    engine.setGateOn (audio, false);
    EXPECT_EQ (find (itemsOf (ui::buildGateMenu (engine, audio)), 1)->text, "OPEN");
}

// The amount is rounded to a whole percent before it is compared: 0.748 gives 75 and ticks 175.
// There is no preset at 60 %, so 0.6 ticks nothing.
TEST_F (GateMenuFixture, TheAmountTickFollowsTheNearestPercent)
{
    const struct
    {
        double amount;
        int ticked;   // 0: none
    } cases[] = { { 0.75, 175 }, { 0.748, 175 }, { 0.6, 0 }, { 1.0, 200 }, { 0.1, 110 } };

    for (const auto& c : cases)
    {
        engine.gate (audio).setProperty (rig::amount, c.amount, nullptr);
        for (const auto& item : itemsOf (ui::buildGateMenu (engine, audio)))
            if (item.id >= 100 && item.id <= 200)
                EXPECT_EQ (item.ticked, item.id == c.ticked) << c.amount << " " << item.text;
    }
}

TEST_F (GateMenuFixture, APresetOnAClosedGateSetsTheAmountAndOpensIt)
{
    engine.setGateOn (audio, false);
    // Closing the gate made a step of its own, which would otherwise stand first in the labels
    // below.
    engine.undoManager.clearUndoHistory();

    pick (audio, 150);

    EXPECT_DOUBLE_EQ ((double) engine.gate (audio)[rig::amount], 0.5);
    EXPECT_TRUE ((bool) engine.gate (audio)[rig::on]);
    // The amount and the opening are two steps, the amount first, so one undo closes the gate
    // again and keeps the new amount.
    EXPECT_EQ (stepLabels (engine.undoManager), juce::StringArray ({ "GATE BELL > MAIN OUT", "OPEN BELL > MAIN OUT" }));
}

// Each pick sets one value of the shape and has to carry the other over: 455 gives transpose 7,
// then 303 gives channel 3. They are separate steps, so one undo takes back the channel alone.
TEST_F (GateMenuFixture, ChannelAndTransposeKeepEachOtherInOneStep)
{
    pick (midi, 448 + 7);
    pick (midi, 300 + 3);

    const auto g = engine.gate (midi);
    EXPECT_EQ ((int) g[rig::channel], 3);
    EXPECT_EQ ((int) g[rig::transpose], 7);
    EXPECT_EQ (stepLabels (engine.undoManager),
               juce::StringArray ({ "MIDI EVERY MIDI IN > BELL", "MIDI EVERY MIDI IN > BELL" }));
    EXPECT_TRUE (find (itemsOf (ui::buildGateMenu (engine, midi)), 303)->ticked);

    engine.undoManager.undo();
    EXPECT_EQ ((int) engine.gate (midi)[rig::channel], 0);
    EXPECT_EQ ((int) engine.gate (midi)[rig::transpose], 7);
}

TEST_F (GateMenuFixture, ZoneItemsSetTheKeyRangeAndKeepTheRestOfTheShape)
{
    // The velocity limit stands for the rest of the shape, which a zone pick must leave as it is.
    engine.gate (midi).setProperty (rig::velLow, 40, nullptr);
    const struct
    {
        int id, lowest, highest;
    } cases[] = { { 501, 0, 59 }, { 502, 60, 127 }, { 500, 0, 127 } };

    for (const auto& c : cases)
    {
        pick (midi, c.id);
        const auto shape = engine.midiShape (midi);
        EXPECT_EQ (shape.lowest, c.lowest) << c.id;
        EXPECT_EQ (shape.highest, c.highest) << c.id;
        EXPECT_EQ (shape.velLow, 40);
        EXPECT_EQ (lastLabel (engine.undoManager), "ZONE EVERY MIDI IN > BELL");
    }
}

// Picking 503 keeps the keys below the one played and 504 that key and those above it. Note 60
// gives 0 to 59 or 60 to 127. For note 0 the upper end would be -1, so it is held at 0. Names
// count octaves from -2, which makes note 60 C3.
TEST_F (GateMenuFixture, ASplitTakesTheNextKeyPlayed)
{
    const struct
    {
        int id, note, lowest, highest;
        const char* name;
    } cases[] = { { 503, 60, 0, 59, "C3" }, { 503, 1, 0, 0, "C#-2" }, { 503, 0, 0, 0, "C-2" }, { 504, 60, 60, 127, "C3" } };

    for (const auto& c : cases)
    {
        // Each case starts from the same shape, so a range left by the case before can't make it
        // pass.
        engine.setMidiShape (midi, { 0, 0, 0, 10, 100, 1, 127, 0, false, false }, "BEFORE");
        said.clear();
        pick (midi, c.id);
        EXPECT_EQ (said, juce::StringArray ({ "SPLIT  |  PLAY THE KEY WHERE THE SPLIT GOES" }));
        play (c.note);
        const auto shape = engine.midiShape (midi);
        EXPECT_EQ (shape.lowest, c.lowest) << c.id << " " << c.note;
        EXPECT_EQ (shape.highest, c.highest) << c.id << " " << c.note;
        EXPECT_EQ (lastLabel (engine.undoManager), "SPLIT AT " + juce::String (c.name));
        EXPECT_EQ (said[1], "SPLIT  |  AT " + juce::String (c.name));
    }
}

// One note is awaited at a time. Had the first split still been waiting, note 64 would also have
// set the upper end to 63. After the note the wait is over and onNextNote is empty.
TEST_F (GateMenuFixture, ASecondSplitReplacesTheFirst)
{
    pick (midi, 503);
    pick (midi, 504);
    play (64);
    EXPECT_EQ (engine.midiShape (midi).lowest, 64);
    EXPECT_EQ (engine.midiShape (midi).highest, 127);
    EXPECT_FALSE ((bool) engine.onNextNote);
}

TEST_F (GateMenuFixture, ASplitWhoseGateWentIsNotReportedAsDone)
{
    pick (midi, 503);
    engine.removeGate (midi);
    // Counted after the removal, which is a step itself.
    const int steps = engine.undoManager.getUndoDescriptions().size();
    said.clear();

    play (60);

    // The gate is looked for again when the note arrives; with it gone, neither the message nor a
    // step may follow.
    EXPECT_TRUE (said.isEmpty()) << said.joinIntoString (" / ");
    EXPECT_EQ (engine.undoManager.getUndoDescriptions().size(), steps);
}

TEST_F (GateMenuFixture, LearnItemsArmTheTargetWithoutAStep)
{
    pick (audio, 3);
    EXPECT_EQ (engine.learnTarget, "gate:" + audio + ":amount");
    EXPECT_EQ (said.strings.getLast(),
               "MIDI LEARN  |  GATE BELL > MAIN OUT AMOUNT  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER");

    pick (midi, 4);
    EXPECT_EQ (engine.learnTarget, "gate:" + midi + ":on");
    EXPECT_EQ (said.strings.getLast(),
               "MIDI LEARN  |  GATE EVERY MIDI IN > BELL OPEN / CLOSE  |  PRESS A BUTTON ON YOUR CONTROLLER");
    EXPECT_FALSE (engine.undoManager.canUndo());
}

TEST_F (GateMenuFixture, OpenCloseFillInAndPicksThatDoNothing)
{
    // These ids lie next to the ranges in use: 99 and 201 around the amounts, 317 after channel 16
    // and 505 after the splits. 0 is a dismissed menu.
    for (int id : { 0, 6, 99, 201, 317, 505 })
        pick (audio, id);
    EXPECT_FALSE (engine.undoManager.canUndo());

    pick (audio, 1);
    EXPECT_FALSE ((bool) engine.gate (audio)[rig::on]);
    EXPECT_EQ (lastLabel (engine.undoManager), "CLOSE BELL > MAIN OUT");

    // Filling in removes the gate from the rig, while closing leaves it there with its amount.
    pick (audio, 2);
    EXPECT_FALSE (engine.gate (audio).isValid());
    EXPECT_EQ (lastLabel (engine.undoManager), "FILL IN BELL > MAIN OUT");

    // The gate went between the menu opening and the pick.
    const int steps = engine.undoManager.getUndoDescriptions().size();
    pick (audio, 150);
    pick (audio, 1);
    EXPECT_EQ (engine.undoManager.getUndoDescriptions().size(), steps);
}
