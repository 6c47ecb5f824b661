/*
 * Maps key presses to the window's actions and tells JUCE whether the key was used; a false return
 * lets the press travel on to parent components. Undo and redo click the header's own keys, so
 * keyboard and mouse share one path. Esc undoes one thing per press, starting with the credits and
 * ending with a recording.
 */
#include "ZanjaraMain.h"

// The window's keyboard: undo and redo, saving, the rig menu, the pages, the transport, Esc.
namespace vesk::zanjara
{
namespace
{
// Compares the shift, ctrl, alt and command bits alone, so a held mouse button does not spoil a
// match. An extra modifier does: ctrl-shift-Z is not taken for ctrl-Z.
bool exactly (const juce::ModifierKeys& mods, int flags)
{
    constexpr int all = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                        | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier;
    return (mods.getRawFlags() & all) == flags;
}
} // namespace

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    int code = key.getKeyCode();
    // Codes below 256 are characters, and 'Z' becomes 'z' so that shift or caps lock cannot hide a
    // letter. Larger codes are special keys and stay as they are.
    if (code > 0 && code < 256)
        code = (int) juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code);
    const int cmd = juce::ModifierKeys::commandModifier, shift = juce::ModifierKeys::shiftModifier;

    if (code == 'z' && exactly (mods, cmd))
        return undoKey.triggerClick(), true;
    if ((code == 'z' && exactly (mods, cmd | shift)) || (code == 'y' && exactly (mods, cmd)))
        return redoKey.triggerClick(), true;
    if (code == 's' && exactly (mods, cmd))
        return saveRig (false), true;
    if (code == 's' && exactly (mods, cmd | shift))
        return saveRig (true), true;
    if (code == 'o' && exactly (mods, cmd))
        return showRigMenu(), true;
    if (code == juce::KeyPress::spaceKey)
    {
        if (! exactly (mods, 0))
            return false;
        pressPlay (false);
        return true;
    }
    // Looser than the other shortcuts: shift or alt may be held as well. '1' gives page 0 and '4'
    // page 3, the same numbering the tabs use.
    if (code >= '1' && code <= '4' && mods.isCommandDown())
        return showPage ((Page) (code - '1')), true;
    if (code == juce::KeyPress::escapeKey && exactly (mods, 0))
        return escape(), true;
    return false;
}

void MainComponent::escape()
{
    if (thanksPage.isVisible())
    {
        if (thanksPage.onClose)
            thanksPage.onClose();
        else
            thanksPage.setVisible (false);
        return;
    }
    if (engine.learnTarget.isNotEmpty())
    {
        engine.cancelLearn();
        say ("MIDI LEARN  |  CANCELLED");
        return;
    }
    if (history != nullptr)
        return toggleHistory();
    if (resetDock != nullptr)
        return toggleReset();
    if (randomDock != nullptr)
        return toggleRandom();

    // Read once, so both tests below judge the same moment. 1 is a take still waiting for its bar,
    // 2 one that is recording; for other values Esc does nothing.
    const int take = engine.takeState.load();
    if (take == 1)
    {
        engine.cancelTake();
        // Only when the cancel took: the audio thread may have started the take meanwhile.
        if (engine.takeState.load() == 0)
            say ("REC  |  CANCELLED  (NOTHING WAS WRITTEN)");
    }
    else if (take == 2)
        endTakeOnNextBar();
}
} // namespace vesk::zanjara
