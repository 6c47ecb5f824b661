/*
 * Opens, closes and places the panels that lie over the window's content. The pointers hold the
 * state: null means closed, so each toggle function closes what exists and otherwise builds it.
 * Opening first closes the others, then creates the panel, wires its callbacks and passes it to
 * openPanel. A close asked for by the panel itself goes through postToggle. The two docks write
 * their state to the settings when they close and read it back when they open.
 */
#include "ZanjaraMain.h"
#include "RandomRoll.h"
#include "RigReset.h"
#include "mixer/HistoryPanel.h"
#include "mixer/RandomDock.h"

// The RANDOM and RESET docks and the HISTORY panel: at most one of them open at a time.
namespace vesk::zanjara
{
namespace
{
using ui::RandomDock;

std::unique_ptr<RandomDock> makeRandomDock()
{
    // The chip names are keys as well as labels: the quick sets below repeat them and rollRandom
    // compares the ticked names with the same strings, so a renamed chip has to be renamed in all
    // of these places.
    std::vector<RandomDock::Chip> chips {
        { "LEVELS", "every field's LEVEL (never its ON / OFF)" },
        { "SENDS", "the AMOUNT of every gate that isn't the main out" },
        { "ROUTES", "opens and closes the side channels (sends, chains to outputs); the water to the main out always keeps running" },
    };
    std::vector<RandomDock::Quick> quicks { { "THE WATER", { "SENDS", "ROUTES" } },
                                            { "THE FIELDS", { "LEVELS" } },
                                            { "ALL", { "LEVELS", "SENDS", "ROUTES" } } };
    return std::make_unique<RandomDock> (chips, quicks, juce::StringArray { "SENDS" }, RandomDock::Words());
}

std::unique_ptr<RandomDock> makeResetDock()
{
    std::vector<RandomDock::Chip> chips {
        { "LEVELS", "every field back to 0 dB, and ON (THE FIELDS)" },
        { "GATES", "every gate OPEN, at full (a send at half)" },
        { "WIRING", "every gate filled in, then every product straight to the main out; the first instrument on the keys (BACK TO THE BANKS)" },
        { "CLOCK", "TEMPO 120, the rig's own clock, no clock to any MIDI OUT" },
        { "FIELDS", "every product taken off the rig (UNDO brings them back with their sound)" },
    };
    std::vector<RandomDock::Quick> quicks { { "SOUND ONLY", { "LEVELS", "GATES" } },
                                            { "ALL BUT THE FIELDS", { "LEVELS", "GATES", "WIRING", "CLOCK" } },
                                            { "EVERYTHING", { "LEVELS", "GATES", "WIRING", "CLOCK", "FIELDS" } } };
    RandomDock::Words words;
    words.title = "RESET";
    words.go = "RESET";
    words.close = "CANCEL";
    words.goTip = "RESET (RETURN): what is ticked goes back to the start, as one undo step";
    words.closeTip = "CANCEL (ESC): nothing changes. The RESET key opens it again";
    words.hint = "THE MIDI MAP, PORTS, SKIN AND SIZE STAY. UNDO TAKES IT BACK.";
    // A reset is all or nothing, and the handler in toggleReset ignores the amount it is given.
    words.showAmount = false;
    return std::make_unique<RandomDock> (chips, quicks, juce::StringArray { "LEVELS", "GATES" }, words);
}

} // namespace

void MainComponent::postToggle (void (MainComponent::*toggle)(), juce::Component* panel)
{
    // A panel never goes in its own key's click: the close runs later, and only while the window
    // and that same panel are still there.
    juce::Component::SafePointer<MainComponent> window (this);
    // A toggle opens the panel when it is closed, so a close posted twice would bring it back. The
    // first run deletes the panel, this pointer turns null, and the second run does nothing.
    juce::Component::SafePointer<juce::Component> still (panel);
    juce::MessageManager::callAsync ([window, still, toggle]
    {
        if (window != nullptr && still != nullptr)
            ((*window).*toggle)();
    });
}

void MainComponent::closeOtherPanels (const void* keep)
{
    // `keep` is the address of the caller's unique_ptr member, not of a panel, so it can be
    // compared while that member is still null. A toggle is called only for a panel that exists
    // and therefore takes its closing branch, which does not come back here. A null `keep` closes
    // everything.
    if (randomDock != nullptr && keep != &randomDock)
        toggleRandom();
    if (resetDock != nullptr && keep != &resetDock)
        toggleReset();
    if (history != nullptr && keep != &history)
        toggleHistory();
    // The thanks page is not created and deleted like the others: being visible is what counts as
    // open, and its own onClose closes it.
    if (thanksPage.isVisible() && thanksPage.onClose)
        thanksPage.onClose();
}

void MainComponent::openPanel (juce::Component& panel, juce::Button& key)
{
    // The order matters: JUCE gives the keyboard focus only to a component that is showing, so the
    // panel is added and made visible first and asks for the focus last.
    content.addAndMakeVisible (panel);
    key.setToggleState (true, juce::dontSendNotification);
    layoutContent();
    panel.grabKeyboardFocus();
}

void MainComponent::panelClosed (juce::Button& key)
{
    key.setToggleState (false, juce::dontSendNotification);
    // The panel may have held the keyboard focus when it was deleted, so the window takes it back,
    // but only while it is showing, since a hidden component can't have it.
    if (isShowing())
        grabKeyboardFocus();
}

void MainComponent::closeDock (std::unique_ptr<ui::RandomDock>& dock, juce::Button& key, const juce::String& settingsKey)
{
    // The dock's ticks and amount are kept for the next time it opens, in this run or the next.
    if (hooks.settings != nullptr)
    {
        hooks.settings->setValue (settingsKey, dock->getState());
        hooks.settings->saveIfNeeded();
    }
    // The state has been read by now, as reset() deletes the dock. `dock` refers to the window's
    // own member, which becomes null here and so reads as closed at the next toggle.
    dock.reset();
    panelClosed (key);
}

void MainComponent::toggleRandom()
{
    if (randomDock != nullptr)
        return closeDock (randomDock, randomKey, "random");

    closeOtherPanels (&randomDock);
    randomDock = makeRandomDock();
    // The key must be the one closeDock is given above. With nothing saved yet, getValue returns
    // an empty string.
    if (hooks.settings != nullptr)
        randomDock->setState (hooks.settings->getValue ("random"));
    randomDock->onRoll = [this] (const juce::StringArray& ticked, float amount)
    {
        // JUCE seeds a default-constructed Random afresh, so each roll differs. rollRandom takes
        // the generator as an argument, so a caller with a fixed seed can repeat a roll.
        juce::Random random;
        randomDock->message = rollRandom (engine, ticked, amount, random);
        randomDock->repaint();
    };
    randomDock->onOriginal = [this] { swapOriginal (engine); };
    // The pointer is fetched when the dock asks to close, so postToggle watches the dock that is
    // open then.
    randomDock->onClose = [this] { postToggle (&MainComponent::toggleRandom, randomDock.get()); };
    openPanel (*randomDock, randomKey);
}

void MainComponent::toggleReset()
{
    if (resetDock != nullptr)
        return closeDock (resetDock, resetKey, "reset");

    closeOtherPanels (&resetDock);
    resetDock = makeResetDock();
    if (hooks.settings != nullptr)
        resetDock->setState (hooks.settings->getValue ("reset"));
    resetDock->onRoll = [this] (const juce::StringArray& ticked, float)
    {
        resetDock->message = resetRig (engine, ticked);
        resetDock->repaint();
    };
    resetDock->onClose = [this] { postToggle (&MainComponent::toggleReset, resetDock.get()); };
    openPanel (*resetDock, resetKey);
}

void MainComponent::toggleHistory()
{
    if (history != nullptr)
    {
        // This panel has no state to keep, so it goes without closeDock.
        history.reset();
        panelClosed (historyKey);
        return;
    }

    closeOtherPanels (&history);
    history = std::make_unique<ui::HistoryPanel> (engine.undoManager);
    history->onClose = [this] { postToggle (&MainComponent::toggleHistory, history.get()); };
    history->status = [this] (const juce::String& text) { say (text); };
    openPanel (*history, historyKey);
}

void MainComponent::layoutPanels()
{
    // Closed panels are null and skipped. Both docks pass their chip count, 3 for RANDOM and 5 for
    // RESET, so a chip added to a list reaches the layout by itself. The history panel has a fixed
    // place, x 838 to 1158 and y 98 to 498.
    if (randomDock != nullptr)
        randomDock->setBounds (dockBounds (false, (int) randomDock->chips.size()));
    if (resetDock != nullptr)
        resetDock->setBounds (dockBounds (true, (int) resetDock->chips.size()));
    if (history != nullptr)
        history->setBounds (838, 98, 320, 400);
}
} // namespace vesk::zanjara
