/*
 * Runs a row of eight macro cells, each with a knob for the value and a MAP key that arms the
 * engine to map controls. The engine and its rig tree hold the truth: knob moves and menu choices
 * are written there, and refresh copies values and key states back into the controls. Names and
 * counts are drawn by paint, which also remembers what it drew, so refresh can tell whether a
 * repaint is due. Menus and the name dialog answer later, through menuChosen and nameChosen.
 */
#include "MacroRow.h"
#include "NameDialog.h"
#include "UndoSteps.h"
#include "look/Legible.h"
#include "look/LookAndFeel.h"
#include "look/SliderTip.h"

namespace vesk::zanjara::ui
{
namespace
{
// Ids of the macro's menu. They start at 1 because a dismissed menu returns 0. From kRemoveBase
// upwards the id carries an index into the target list, so fixed ids must stay below it.
enum MenuId
{
    kMap = 1,
    kAtZero = 2,
    kAtHundred = 3,
    kName = 4,
    kClear = 5,
    kLearn = 6,
    kRemoveBase = 100
};

juce::String countText (int count)
{
    if (count == 0)
        return "NOTHING MAPPED";
    return count == 1 ? "1 THING" : juce::String (count) + " THINGS";
}

/** How many things the macro moves, as macroTargets counts them, without making the list. */
int mappings (vesk::zanjara::Engine& engine, int slot)
{
    // A macro without a node yields an invalid tree, which has no children and so counts 0.
    // Children of other types are passed over.
    int count = 0;
    for (const auto& map : engine.macroTree (slot, false))
        count += map.hasType (vesk::zanjara::rig::MAP) ? 1 : 0;
    return count;
}
} // namespace

MixerView::MacroRow::MacroRow (MixerView& o) : owner (o)
{
    // Slots count from 1; 0 is left to mean that no macro is armed.
    for (int n = 1; n <= 8; ++n)
    {
        Cell cell;
        cell.slot = n;
        cell.knob = std::make_unique<Learnable<QuietSlider>>();
        auto& knob = *cell.knob;
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setRange (0.0, 1.0, 0.001);
        setSliderTip (knob, "MACRO " + juce::String (n)
                                + ": moves everything mapped to it, each between its two ends. Right-click: MAP, AT 0 / AT 100 = AS NOW, NAME, CLEAR, MIDI LEARN");
        // The callbacks keep the knob's own address, which stays the same when the cell moves into
        // the vector. A reference to `cell` would not outlive this pass of the loop.
        auto* k = cell.knob.get();
        // Marks the next change as the first of a drag. That change passes true to setMacro and
        // the rest of the drag passes false. A change made without the mouse button, such as by
        // the wheel, passes true each time.
        knob.onDragStart = [this] { newStep = true; };
        knob.onValueChange = [this, n, k]
        {
            owner.engine.setMacro (n, (float) k->getValue(), newStep || ! k->isMouseButtonDown());
            newStep = false;
        };
        knob.onLearn = [this, n, k] { menu (n, k); };
        addAndMakeVisible (knob);

        cell.map = std::make_unique<juce::TextButton> ("MAP");
        // The key must not light itself: its state follows engine.armedMacro, which can also
        // change from the menu.
        cell.map->setClickingTogglesState (false);
        cell.map->setTooltip ("MAP: then move any control (a level, a pan, a send, the master, or a knob in a product's window) and it joins this macro. Click again to stop");
        cell.map->onClick = [this, n]
        {
            // Passing 0 disarms, so a second click on the armed key stops the mapping. The refresh
            // also puts out the key of a macro that was armed before.
            owner.engine.armMacroMap (owner.engine.armedMacro == n ? 0 : n);
            refresh();
        };
        addAndMakeVisible (*cell.map);
        cells.push_back (std::move (cell));
    }
    refresh();
}

MixerView::MacroRow::~MacroRow() = default;

void MixerView::MacroRow::refresh()
{
    auto& engine = owner.engine;
    bool changed = false;
    for (auto& c : cells)
    {
        // A held knob is left to the hand that holds it. The others are set without notification,
        // otherwise onValueChange would write the value straight back to the engine.
        if (! c.knob->isMouseButtonDown())
            c.knob->setValue (engine.macroValue (c.slot), juce::dontSendNotification);
        c.map->setToggleState (engine.armedMacro == c.slot, juce::dontSendNotification);
        // Compares with what paint last stored, not with the last refresh, so the row stays due
        // until it has been painted. Once one cell differs, the lookups for the rest are skipped.
        changed = changed || engine.macroName (c.slot) != c.paintedName || mappings (engine, c.slot) != c.counted;
    }
    // The knobs and keys repaint themselves when they change; the names and counts are the row's
    // own, and a refresh that finds them as they were painted repaints nothing (the page calls it
    // every 33 ms).
    if (changed)
        repaint();
}

void MixerView::MacroRow::resized()
{
    const int W = getWidth(), H = getHeight();
    const int cw = W / 8;
    // The knob's column shrinks in narrow cells. At a width of 800 a cell has 100 pixels and the
    // column 44: the knob starts 5 pixels in, and the MAP key takes 44 of the 48 left beside it.
    const int column = juce::jmin (44, cw - 8);
    for (int i = 0; i < (int) cells.size(); ++i)
    {
        const int x0 = i * cw;
        cells[(size_t) i].knob->setBounds (x0 + 4 + (column - 42) / 2, 2 + (H - 4 - 42) / 2, 42, 42);
        // The key sits at the bottom of the cell and gives up height in a low row, but never goes
        // below 0.
        const int keyHeight = juce::jmax (0, juce::jmin (18, H - 4));
        cells[(size_t) i].map->setBounds (x0 + 4 + column, H - 2 - keyHeight, juce::jmax (0, juce::jmin (44, cw - 8 - column)),
                                          keyHeight);
    }
}

void MixerView::MacroRow::paint (juce::Graphics& g)
{
    const auto& p = currentPalette();
    const auto dim = legible::reach (p.p7, p.p1, 5.0f);
    const int W = getWidth(), H = getHeight();
    const int cw = W / 8;
    const int nameHeight = juce::jmin (16, H - 4);
    for (int i = 0; i < (int) cells.size(); ++i)
    {
        auto& cell = cells[(size_t) i];
        const int x0 = i * cw;
        // Read from the rig at every paint, without making a list or a text for it.
        const int count = mappings (owner.engine, cell.slot);
        // The text is rebuilt only when the count has changed, so an ordinary paint reuses the
        // stored one.
        if (count != cell.counted)
        {
            cell.counted = count;
            cell.countText = countText (count);
        }
        cell.paintedName = owner.engine.macroName (cell.slot);
        g.setFont (LookAndFeel::heading (10.5f));
        g.setColour (count > 0 ? p.p8 : dim);
        g.drawFittedText (cell.paintedName, x0 + 52, 2, cw - 56, nameHeight, juce::Justification::centredLeft, 1, 0.6f);
        g.setFont (LookAndFeel::data (8.5f));
        g.setColour (dim);
        const int y = 2 + nameHeight;
        // The count gets what the name leaves, up to 14 pixels: in a row 28 high the name takes
        // 16, y is 18 and 10 remain. The left edge at 52 clears the knob's 44 pixel column.
        g.drawFittedText (cell.countText, x0 + 52, y, cw - 56, juce::jlimit (0, 14, H - y), juce::Justification::centredLeft, 1,
                          0.6f);
    }
}

// Only builds the menu; menuChosen acts on the id. Items that need something mapped are disabled
// without it, and the list of targets is then left out.
juce::PopupMenu MixerView::MacroRow::macroMenu (int n) const
{
    auto& engine = owner.engine;
    const auto targets = engine.macroTargets (n);
    const bool any = ! targets.isEmpty();
    juce::PopupMenu m;
    m.addSectionHeader (engine.macroName (n));
    m.addItem (kMap, engine.armedMacro == n ? "STOP MAPPING" : "MAP  -  THEN MOVE ANY CONTROL (HERE OR IN A PRODUCT'S WINDOW)");
    m.addItem (kAtZero, "AT 0 = EVERYTHING MAPPED, AS IT IS NOW", any);
    m.addItem (kAtHundred, "AT 100 = EVERYTHING MAPPED, AS IT IS NOW", any);
    if (any)
    {
        juce::PopupMenu moves;
        // The id is the position in macroTargets, so menuChosen must be given the list in this
        // same order.
        for (int i = 0; i < targets.size(); ++i)
            moves.addItem (kRemoveBase + i, "REMOVE  " + engine.describeMacroTarget (targets[i]));
        m.addSubMenu ("WHAT IT MOVES (" + juce::String (targets.size()) + ")", moves);
    }
    m.addItem (kName, "NAME...");
    m.addItem (kClear, "CLEAR (UNDO BRINGS IT BACK)", any);
    m.addSeparator();
    m.addItem (kLearn, "MIDI LEARN  -  A KNOB ON YOUR CONTROLLER TURNS IT");
    return m;
}

void MixerView::MacroRow::menu (int n, juce::Component* target)
{
    juce::Component::SafePointer<MacroRow> self (this);
    // The list is kept from the moment of opening, so a REMOVE id still points to the target it
    // was shown with if the mappings change meanwhile. The row itself may be gone by then, hence
    // the SafePointer.
    const auto targets = owner.engine.macroTargets (n);
    macroMenu (n).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target),
                                 [self, n, targets] (int id)
                                 {
                                     if (self != nullptr)
                                         self->menuChosen (n, id, targets);
                                 });
}

// Carries out a menu choice. `targets` must be the list the menu was built from, as the REMOVE ids
// index into it.
void MixerView::MacroRow::menuChosen (int n, int id, const juce::StringArray& targets)
{
    if (id == 0)
        return;
    auto& engine = owner.engine;
    if (id == kMap)
        engine.armMacroMap (engine.armedMacro == n ? 0 : n);
    else if (id == kAtZero || id == kAtHundred)
        engine.macroEndsHere (n, id == kAtHundred);
    else if (id == kName)
        showNameDialog (n);
    else if (id == kClear)
    {
        // Checked before the step is opened, so a macro without a node adds no empty step to the
        // history.
        if (auto m = engine.macroTree (n, false); m.isValid())
        {
            stepUnlessBatched (engine, "CLEAR " + engine.macroName (n));
            // Runs from the last child down, so a removal does not shift the ones still to come.
            // The macro's name is a property of the node and survives.
            for (int i = m.getNumChildren(); --i >= 0;)
                m.removeChild (i, &engine.undoManager);
        }
    }
    else if (id == kLearn)
    {
        engine.learnTarget = "macro:" + juce::String (n);
        if (owner.say)
            owner.say ("MIDI LEARN  |  " + engine.macroName (n) + "  |  TURN A KNOB ON YOUR CONTROLLER");
    }
    else if (id >= kRemoveBase && id - kRemoveBase < targets.size())
    {
        const auto t = targets[id - kRemoveBase];
        // Looks the mapping up by its target, not by its position, since the tree may have changed
        // while the menu was open. If it has gone, nothing is removed and no step is opened.
        if (auto m = engine.macroTree (n, false); m.isValid())
            if (auto map = m.getChildWithProperty (rig::target, t); map.isValid())
            {
                stepUnlessBatched (engine, "UNMAP " + engine.describeMacroTarget (t));
                m.removeChild (map, &engine.undoManager);
            }
    }
    // Updates the keys and the count at once after any choice; a name given in the dialog arrives
    // later.
    refresh();
}

void MixerView::MacroRow::showNameDialog (int n)
{
    juce::Component::SafePointer<MacroRow> self (this);
    askForName ("NAME " + owner.engine.macroName (n), owner.engine.macroName (n),
                [self, n] (const juce::String& text)
                {
                    if (self != nullptr)
                        self->nameChosen (n, text);
                });
}

void MixerView::MacroRow::nameChosen (int n, const juce::String& text)
{
    // An empty result keeps the old name and opens no step.
    const auto name = storedName (text);
    if (name.isEmpty())
        return;
    auto& engine = owner.engine;
    stepUnlessBatched (engine, "NAME MACRO " + juce::String (n));
    // Passes true, unlike the other calls here, because a macro can be named before anything is
    // mapped to it. The new name appears when the next refresh finds it different from
    // paintedName.
    engine.macroTree (n, true).setProperty (rig::name, name, &engine.undoManager);
}
} // namespace vesk::zanjara::ui
