#include "mixer/HistoryPanel.h"
#include "look/Skin.h"
#include "support/Gui.h"
#include <gtest/gtest.h>

using vesk::zanjara::ui::HistoryPanel;

namespace
{
// A tree edited in named steps, the way the engine names them: label, unit separator, time.
struct History
{
    void stepNamed (const juce::String& name)
    {
        undo.beginNewTransaction (name);
        tree.setProperty ("value", ++counter, &undo);
    }

    int value() const { return tree["value"]; }

    juce::ValueTree tree { "RIG" };
    juce::UndoManager undo { 30000, 50 };
    int counter = 0;
};

void clickRow (HistoryPanel& panel, int row)
{
    const auto& source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (source, {}, {}, 1.0f, 0, 0, 0, 0, &panel, &panel, now, {}, now, 1, false);
    panel.listBoxItemClicked (row, e);
}

juce::String rowText (HistoryPanel& panel, int row)
{
    // What a row shows is its label; the paint takes it from the same names.
    const int R = panel.redoNames.size(), U = panel.undoNames.size();
    if (row == R + U)
        return "OPENED";
    return HistoryPanel::labelOf (row < R ? panel.redoNames[R - 1 - row] : panel.undoNames[row - R]);
}
} // namespace

TEST (HistoryPanel, LabelsOfStoredNames)
{
    EXPECT_EQ (HistoryPanel::labelOf ("DIG BELL > MAIN OUT\x1f" "1766000000000"), "DIG BELL > MAIN OUT");
    EXPECT_EQ (HistoryPanel::labelOf ("no separator"), "no separator");
    EXPECT_EQ (HistoryPanel::labelOf ("\x1f" "123"), "CHANGE");
    EXPECT_EQ (HistoryPanel::labelOf (""), "CHANGE");
}

TEST (HistoryPanel, RowsClicksAndTheirTexts)
{
    History h;
    HistoryPanel panel (h.undo);
    EXPECT_EQ (panel.getNumRows(), 1);   // OPENED alone, and it is NOW
    juce::StringArray said;
    panel.status = [&] (const juce::String& t) { said.add (t); };
    clickRow (panel, 0);
    EXPECT_TRUE (said.isEmpty());

    for (const auto* name : { "A\x1f" "1", "B\x1f" "2", "C\x1f" "3" })
        h.stepNamed (name);
    h.undo.undo();
    panel.reload();
    ASSERT_EQ (panel.getNumRows(), 4);
    EXPECT_EQ (rowText (panel, 0), "C");
    EXPECT_EQ (rowText (panel, 1), "B");
    EXPECT_EQ (rowText (panel, 3), "OPENED");

    clickRow (panel, 0);
    EXPECT_EQ (said.joinIntoString ("|"), "REDO  |  FORWARD 1 STEP");
    EXPECT_EQ (h.value(), 3);
    clickRow (panel, 3);   // OPENED: every step back
    EXPECT_EQ (said[1], "UNDO  |  BACK 3 STEPS");
    EXPECT_EQ (h.value(), 0);
}

TEST (HistoryPanel, AClickActsOnTheHistoryAsItIsNow)
{
    History h;
    for (const auto* name : { "A\x1f" "1", "B\x1f" "2" })
        h.stepNamed (name);
    HistoryPanel panel (h.undo);
    ASSERT_EQ (panel.getNumRows(), 3);

    // Two steps are undone elsewhere before the panel's next tick: the OPENED row the user sees
    // is now NOW, and a click on it must not undo what is not there.
    h.undo.undo();
    h.undo.undo();
    juce::StringArray said;
    panel.status = [&] (const juce::String& t) { said.add (t); };
    clickRow (panel, 2);
    EXPECT_EQ (h.value(), 0);
    EXPECT_TRUE (h.undo.canRedo());
    // Row 2 of the fresh list (B, A, NOW=OPENED) is OPENED itself: nothing to do.
    EXPECT_TRUE (said.isEmpty()) << said.joinIntoString ("|");
}

TEST (HistoryPanel, TheNowRowIsMarkedInTheWaterColourOfEachSkin)
{
    using namespace vesk::zanjara;
    History h;
    h.stepNamed ("A\x1f" "1");
    HistoryPanel panel (h.undo);
    panel.setBounds (0, 0, 320, 400);
    const auto saved = currentSkin();
    for (const auto skin : { VESK, ZANJARA })
    {
        currentSkin() = skin;
        // The NOW row is the first: its bar runs at x 2 to 4 of the list, which starts at (12, 40).
        EXPECT_EQ (vesk::test::pixelAt (panel, { 15, 52 }), getPalette (skin).p9) << (int) skin;
    }
    currentSkin() = saved;
}

// The panel is built before the window gives it its size: NOW must be in view once it has one,
// however many steps there are, and from the least scroll that shows it.
TEST (HistoryPanel, OpensWithTheNowRowInView)
{
    struct Case
    {
        int steps, undone;
        int viewY;   // where the view stands once laid out
    };
    // 316 px of list: 13 whole rows of 24. With 18 redo steps above NOW, NOW is row 18 and the
    // least scroll puts it at the bottom: (18 + 1) x 24 - 316.
    const Case cases[] = { { 3, 0, 0 }, { 13, 0, 0 }, { 20, 0, 0 }, { 20, 18, 140 }, { 20, 20, 188 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.steps) + " steps, " + juce::String (c.undone) + " undone");
        History h;
        for (int i = 0; i < c.steps; ++i)
            h.stepNamed ("STEP " + juce::String (i) + "\x1f" "1");
        for (int i = 0; i < c.undone; ++i)
            h.undo.undo();
        HistoryPanel panel (h.undo);
        panel.setBounds (0, 0, 320, 400);
        const int now = panel.redoNames.size();
        EXPECT_TRUE (panel.list.getLocalBounds().contains (panel.list.getRowPosition (now, true)));
        EXPECT_EQ (panel.list.getViewport()->getViewPositionY(), c.viewY);
    }
}
