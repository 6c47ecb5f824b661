/*
 * Draws a juce::UndoManager's steps as one list and moves through them on a click. reload copies
 * the undo and redo names into two arrays, and the rows are worked out from the sizes of those
 * arrays: redo steps first with the furthest at the top, then the latest done step as NOW, then
 * older steps, then OPENED. A timer calls reload to pick up steps made elsewhere. The painting,
 * the row count and the click all rely on the same row order, so they must change together.
 */
#include "HistoryPanel.h"
#include "look/Legible.h"
#include "look/LookAndFeel.h"

namespace vesk::zanjara::ui
{
namespace
{
// Stands between a step's label and its time in milliseconds within the stored name.
constexpr juce::juce_wchar kSeparator = 0x1f;

juce::String plural (int n) { return juce::String (n) + (n == 1 ? " STEP" : " STEPS"); }
} // namespace

HistoryPanel::HistoryPanel (juce::UndoManager& undo) : undoManager (undo)
{
    list.setModel (this);
    list.setRowHeight (24);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (list);

    closeButton.getProperties().set ("style", "pill");
    closeButton.setTooltip ("Close HISTORY (ESC)");
    closeButton.onClick = [this] { if (onClose) onClose(); };
    addAndMakeVisible (closeButton);

    setWantsKeyboardFocus (true);
    reload();
    startTimer (200);
}

HistoryPanel::~HistoryPanel()
{
    stopTimer();
    // The list holds a plain pointer to the panel as its model, so it is detached while the panel
    // is still whole.
    list.setModel (nullptr);
}

juce::String HistoryPanel::labelOf (const juce::String& name)
{
    const int at = name.indexOfChar (kSeparator);
    const auto label = at < 0 ? name : name.substring (0, at);
    return label.isEmpty() ? juce::String ("CHANGE") : label;
}

void HistoryPanel::reload()
{
    const auto undo = undoManager.getUndoDescriptions();
    const auto redo = undoManager.getRedoDescriptions();
    // The timer comes here five times a second; leaving early keeps the user's scroll position as
    // long as nothing changed.
    if (undo == undoNames && redo == redoNames)
        return;
    undoNames = undo;
    redoNames = redo;
    // Must follow the two assignments, because the list asks getNumRows for the new count.
    list.updateContent();
    // A list without a height yet scrolls as if its view were empty: resized shows NOW once it has one.
    if (list.getHeight() > 0)
        showNow();
    list.repaint();
}

// The redo rows come first, so their count is the index of the NOW row.
void HistoryPanel::showNow() { list.scrollToEnsureRowIsOnscreen (redoNames.size()); }

void HistoryPanel::timerCallback() { reload(); }

// The extra row is OPENED, which has no step of its own.
int HistoryPanel::getNumRows() { return undoNames.size() + redoNames.size() + 1; }

// Both name arrays start with the step nearest to now, so the redo part is read backwards. With 2
// redo and 3 undo names, rows 0 and 1 show redoNames[1] and [0], rows 2 to 4 show undoNames[0] to
// [2], and row 5 is OPENED. With no undo names, OPENED is also the NOW row.
void HistoryPanel::paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool)
{
    const auto& p = getPalette (currentSkin());
    const int R = redoNames.size(), U = undoNames.size();
    // A juce::ListBox may ask for rows past the last one, and those would index outside the
    // arrays.
    if (row < 0 || row > R + U)
        return;

    const bool opened = row == R + U;
    const auto name = opened ? juce::String() : row < R ? redoNames[R - 1 - row] : undoNames[row - R];
    const auto label = opened ? juce::String ("OPENED") : labelOf (name);
    juce::String time;
    if (! opened)
    {
        // A name without the separator gives an empty text and so 0; the time is then left blank.
        const auto ms = name.fromFirstOccurrenceOf (juce::String::charToString (kSeparator), false, false).getLargeIntValue();
        if (name.containsChar (kSeparator) && ms > 0)
            time = juce::Time (ms).formatted ("%H:%M:%S");
    }

    const bool now = row == R, redo = row < R;
    if (now)
    {
        g.setColour (p.p9.withAlpha ((juce::uint8) (p.displayHeading ? 0x29 : 0x38)));
        g.fillRoundedRectangle (2.0f, 1.0f, (float) w - 4.0f, (float) h - 2.0f, 3.0f);
        g.setColour (p.p9);
        g.fillRect (2.0f, 5.0f, 2.0f, (float) h - 10.0f);
    }

    const auto faded = legible::reach (p.p7.withAlpha (1.0f).interpolatedWith (p.p1, 0.35f), p.p1, 3.0f);
    g.setFont (LookAndFeel::font (13.5f));
    g.setColour (now ? p.p8 : redo ? faded : p.p8.withAlpha ((juce::uint8) 0xCC));
    // The label ends 76 pixels before the right edge, which leaves room for the time drawn there.
    g.drawText ((now ? "NOW   " : "") + label.toUpperCase(), 12, 1, juce::jmax (0, w - 88), juce::jmax (0, h - 2),
                juce::Justification::centredLeft, true);

    g.setFont (LookAndFeel::font (12.0f));
    g.setColour (redo ? faded : legible::reach (p.p7, p.p1, 5.0f));
    g.drawText (time, 10, 1, juce::jmax (0, w - 20), juce::jmax (0, h - 2), juce::Justification::centredRight, false);
}

// The distance from the NOW row is the number of steps: with 2 redo names, row 0 redoes twice and
// row 4 undoes twice. A click on NOW itself changes nothing and reports nothing.
void HistoryPanel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // The rows as they stand now: a step made since the last tick must not shift the target.
    reload();
    const int R = redoNames.size(), U = undoNames.size();
    juce::String text;
    if (row < R)
    {
        int done = 0;
        // `done` counts the steps really taken, so the message stays true if the manager runs out
        // early.
        for (; done < R - row && undoManager.canRedo(); ++done)
            undoManager.redo();
        text = "REDO  |  FORWARD " + plural (done);
    }
    else if (row > R && row <= R + U)
    {
        int done = 0;
        for (; done < row - R && undoManager.canUndo(); ++done)
            undoManager.undo();
        text = "UNDO  |  BACK " + plural (done);
    }
    // Shows the new position at once instead of at the next tick, and before `status` is called.
    reload();
    if (text.isNotEmpty() && status)
        status (text);
}

void HistoryPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    list.setBounds (12, 40, juce::jmax (0, W - 24), juce::jmax (0, H - 84));
    // Comes after setBounds, because the scroll depends on the list's new height.
    showNow();
    closeButton.setBounds (W - 92, H - 36, 76, 24);
}

void HistoryPanel::paint (juce::Graphics& g)
{
    const auto& p = getPalette (currentSkin());
    const auto area = getLocalBounds().toFloat();
    g.setColour (p.p0.withAlpha ((juce::uint8) 0xF5));
    g.fillRoundedRectangle (area, 3.0f);
    LookAndFeel::drawPanel (g, area, "HISTORY", true);
    g.setFont (LookAndFeel::font (12.0f));
    g.setColour (legible::reach (p.p7, p.p1, 5.0f));
    g.drawText ("CLICK A STEP TO GO THERE", 16, getHeight() - 36, juce::jmax (0, getWidth() - 120), 24,
                juce::Justification::centredLeft, true);
}

bool HistoryPanel::keyPressed (const juce::KeyPress& key)
{
    // Escape with a modifier is not taken here and passes on to the parent.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown())
    {
        if (onClose)
            onClose();
        return true;
    }
    return false;
}
} // namespace vesk::zanjara::ui
