/*
 * The page's row of eight macros is tested through its MAP keys, knobs, menus and name dialog.
 * Mapping takes two stages: a macro is armed, then the next control that moves is captured as its
 * target and the macro is disarmed. Some tests do this with the mouse, others call armMacroMap and
 * macroCapture directly and pass item ids to menuChosen, so that no menu has to be open. Cells
 * count from 0 and macros from 1, so cells[4] belongs to macro 5.
 */
#include "MixerFixture.h"
#include "support/OnScreen.h"

using namespace vesk;
using namespace vesk::test;

namespace
{
juce::Point<float> centre (juce::Component& c) { return c.getLocalBounds().toFloat().getCentre(); }

struct Item
{
    int id;
    juce::String text;
    bool enabled;
    bool submenu;
};

// Goes into submenus as well, so entries such as REMOVE end up in the same flat list as the top
// level. Separators are left out.
std::vector<Item> items (const juce::PopupMenu& menu)
{
    std::vector<Item> out;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& i = it.getItem();
        if (! i.isSeparator)
            out.push_back ({ i.itemID, i.text, i.isEnabled, i.subMenu != nullptr });
    }
    return out;
}

// A missing id is recorded as a failure and answered with a placeholder, so callers can use the
// result without a null check. Otherwise the pointer leads into the list, which has to live as
// long as the pointer is used.
const Item* find (const std::vector<Item>& list, int id)
{
    static const Item missing { 0, "(no such item)", false, false };
    for (const auto& i : list)
        if (i.id == id)
            return &i;
    ADD_FAILURE() << "no item " << id;
    return &missing;
}

// Null when no window is modal or the modal one is not an AlertWindow.
juce::AlertWindow* nameDialog()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}
} // namespace

TEST_F (MixerPage, MacroMappedEndToEnd)
{
    VESK_NEEDS_DISPLAY();
    const auto bell = add ("VESK BELL");
    auto& p = page();
    OnScreen screen (p);
    auto& row = *p.macros;
    // Each cell takes an eighth of the width, rounded down. In a row 960 px wide, cell 2 starts at
    // 240 and its MAP key at 288.
    EXPECT_EQ (row.cells[2].map->getPosition(), juce::Point<int> (2 * (row.getWidth() / 8) + 4 + 44, 38));
    EXPECT_EQ (row.cells[0].knob->getY(), 8);

    // MAP lights its own key only, moves to another, and a second click stops.
    screen.click (*row.cells[2].map, centre (*row.cells[2].map));
    EXPECT_EQ (engine.armedMacro, 3);
    EXPECT_TRUE (row.cells[2].map->getToggleState());
    screen.click (*row.cells[4].map, centre (*row.cells[4].map));
    EXPECT_EQ (engine.armedMacro, 5);
    EXPECT_FALSE (row.cells[2].map->getToggleState());
    EXPECT_TRUE (row.cells[4].map->getToggleState());
    EXPECT_TRUE (said.strings.getLast().startsWith ("MAP  |  MACRO 5  |  MOVE ANY CONTROL"));

    // The next control moved on a strip joins macro 5.
    auto& level = strip (0).level;
    screen.drag (level, { 31.0f, (float) level.getPositionOfValue (1.0) }, { { 31.0f, (float) level.getPositionOfValue (0.2) } });
    EXPECT_EQ (engine.macroTargets (5), juce::StringArray ("field:" + bell + ":level"));
    // One capture uses up the arming, so a second control moved now would not join the macro.
    EXPECT_EQ (engine.armedMacro, 0);
    tick();
    EXPECT_FALSE (row.cells[4].map->getToggleState());

    // AT 0 and AT 100 from the mix as it is; the knob then moves the level between them.
    engine.setFieldLevel (bell, 0.2f, true);
    // Items 2 and 3 store the present level as the knob's two ends: 0.2 for AT 0 and 1.0 for AT
    // 100.
    row.menuChosen (5, 2, engine.macroTargets (5));
    engine.setFieldLevel (bell, 1.0f, true);
    row.menuChosen (5, 3, engine.macroTargets (5));
    tick();
    auto& knob = *row.cells[4].knob;
    EXPECT_EQ (knob.getValue(), 1.0);
    const int before = engine.undoManager.getUndoDescriptions().size();
    // The second move goes far past the range, so the knob ends exactly on 0 and the level on its
    // AT 0 value. Both moves together make one undo step.
    screen.drag (knob, centre (knob), { centre (knob).translated (0, 60), centre (knob).translated (0, 500) });
    EXPECT_EQ (knob.getValue(), 0.0);
    EXPECT_NEAR ((double) engine.field (bell)[rig::level], 0.2, 1e-3);
    // The page rebuilt its strips when the mapping was added: ask for the strip as it is now.
    EXPECT_NEAR (strip (0).level.getValue(), 0.2, 1e-3) << "the strip shows what the macro moved";
    EXPECT_EQ (engine.undoManager.getUndoDescriptions().size(), before + 1);
    EXPECT_EQ (undoLabels()[0], "MACRO 5");
}

TEST_F (MixerPage, MacroMenuAndItsEdits)
{
    const auto bell = add ("VESK BELL");
    const auto drone = add ("VESK DRONE");
    auto& row = *page().macros;

    // Nothing mapped: the knob still turns, the cell says so, and the menu offers little.
    auto empty = items (row.macroMenu (2));
    EXPECT_FALSE (find (empty, 2)->enabled);
    EXPECT_FALSE (find (empty, 3)->enabled);
    EXPECT_FALSE (find (empty, 5)->enabled);
    EXPECT_TRUE (find (empty, 4)->enabled);
    for (const auto& i : empty)
        EXPECT_FALSE (i.submenu) << "no WHAT IT MOVES without a mapping";
    // Sent synchronously, so the engine has the value by the next line.
    row.cells[1].knob->setValue (0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (engine.macroValue (2), 0.5f);

    for (const auto& target : { "field:" + bell + ":level", "field:" + drone + ":pan", "field:" + bell + ":pan" })
    {
        // Armed again for each target, because a capture disarms the macro.
        engine.armMacroMap (2);
        engine.macroCapture (target);
    }
    ASSERT_EQ (engine.macroTargets (2).size(), 3);
    const auto full = items (row.macroMenu (2));
    EXPECT_EQ (find (full, 1)->text, "MAP  -  THEN MOVE ANY CONTROL (HERE OR IN A PRODUCT'S WINDOW)");
    EXPECT_TRUE (find (full, 2)->enabled);
    // Ids from 100 point into the target list counted from 0, so 101 is the second target, DRONE
    // PAN.
    EXPECT_EQ (find (full, 101)->text, "REMOVE  DRONE PAN");
    EXPECT_EQ (find (full, 6)->text, "MIDI LEARN  -  A KNOB ON YOUR CONTROLLER TURNS IT");
    engine.armMacroMap (2);
    EXPECT_EQ (find (items (row.macroMenu (2)), 1)->text, "STOP MAPPING");
    engine.armMacroMap (0);

    engine.undoManager.clearUndoHistory();
    // The list as it was when the menu was shown. The choice is resolved against it, so a second
    // click on 101 still means DRONE PAN, which is gone, and does not remove the target that has
    // moved up into its place.
    const auto shown = engine.macroTargets (2);
    row.menuChosen (2, 101, shown);
    EXPECT_EQ (undoLabels(), texts ({ "UNMAP DRONE PAN" }));
    EXPECT_EQ (engine.macroTargets (2), texts ({ shown[0], shown[2] }));
    row.menuChosen (2, 101, shown);
    EXPECT_EQ (engine.undoManager.getUndoDescriptions().size(), 1) << "a mapping already gone is not removed twice";

    row.menuChosen (2, 5, engine.macroTargets (2));
    EXPECT_TRUE (engine.macroTargets (2).isEmpty());
    EXPECT_EQ (undoLabels()[0], "CLEAR MACRO 2");
    engine.undoManager.undo();
    EXPECT_EQ (engine.macroTargets (2).size(), 2) << "undo brings them back";

    row.nameChosen (2, "  soft pads ");
    EXPECT_EQ (engine.macroName (2), "SOFT PADS");
    EXPECT_EQ (undoLabels()[0], "NAME MACRO 2");
    // A name of nothing but spaces is refused and the old one stays.
    row.nameChosen (2, "   ");
    EXPECT_EQ (engine.macroName (2), "SOFT PADS");
    row.nameChosen (7, "drums");
    EXPECT_EQ (engine.macroName (7), "DRUMS") << "naming makes the macro";

    row.menuChosen (8, 6, {});
    EXPECT_EQ (engine.learnTarget, "macro:8");
    EXPECT_EQ (said.strings.getLast(), "MIDI LEARN  |  MACRO 8  |  TURN A KNOB ON YOUR CONTROLLER");
    row.menuChosen (3, 5, {});
    EXPECT_FALSE (engine.macroTree (3, false).isValid()) << "CLEAR of a macro that was never made makes nothing";
}

TEST_F (MixerPage, MacroCellTextsAndTheNameDialog)
{
    VESK_NEEDS_DISPLAY();
    const auto bell = add ("VESK BELL");
    auto& p = page();
    p.setLookAndFeel (&look);
    OnScreen screen (p);
    auto& row = *p.macros;

    // A knob held with the mouse is not moved by the page's refresh.
    auto& knob = *row.cells[0].knob;
    screen.press (knob, centre (knob));
    screen.moveHeld (knob, centre (knob).translated (0, -50));
    const double held = knob.getValue();
    // Macro 1 is written from elsewhere while its knob is held. The tick would normally bring the
    // knob to 0.9, but the mouse has the say until the release.
    engine.setMacro (1, 0.9f, true);
    tick();
    EXPECT_EQ (knob.getValue(), held);
    screen.release (knob, centre (knob).translated (0, -50));

    // A popup click on a knob opens its macro menu; it never turns the knob.
    screen.ctrlClick (*row.cells[3].knob, centre (*row.cells[3].knob));
    EXPECT_TRUE (OnScreen::menuWasOpen());
    EXPECT_EQ (row.cells[3].knob->getValue(), 0.0);

    // NAME: the dialog holds the name, the confirmed text is stored trimmed and in capitals.
    row.menuChosen (4, 4, {});
    auto* dialog = nameDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "NAME MACRO 4");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "MACRO 4");
    dialog->getTextEditor ("name")->setText ("  low end ");
    // Result 1 confirms and 0 cancels. The callback runs from the message loop, so settle() comes
    // before the check; without it, the cancel case further down would pass before anything had a
    // chance to happen.
    dialog->exitModalState (1);
    OnScreen::settle();
    EXPECT_EQ (engine.macroName (4), "LOW END");

    row.menuChosen (4, 4, {});
    dialog = nameDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->setText ("never");
    dialog->exitModalState (0);
    OnScreen::settle();
    EXPECT_EQ (engine.macroName (4), "LOW END") << "CANCEL changes nothing";

    // A macro that moves something shows its name in the text colour.
    engine.armMacroMap (4);
    engine.macroCapture ("field:" + bell + ":level");
    engine.armMacroMap (4);
    engine.macroCapture ("master");
    const auto shot = row.createComponentSnapshot (row.getLocalBounds(), true, 1.0f);
    const auto& c = zanjara::currentPalette();
    bool lit = false;
    // The left edge of macro 4's cell. The search covers the strip of pixels to the right of the
    // knob where the name is drawn, and one pixel in exactly that colour is enough.
    const int x0 = 3 * (row.getWidth() / 8);
    for (int y = 2; y < 18; ++y)
        for (int x = x0 + 52; x < x0 + 120; ++x)
            lit = lit || shot.getPixelAt (x, y) == c.p8;
    EXPECT_TRUE (lit) << "the name of a macro that moves something is in the text colour";
}
