/*
 * Asks for a name in a modal dialog and tidies what was typed; askForName returns at once, and the
 * answer comes later through the callback.
 */
#include "NameDialog.h"

namespace vesk::zanjara::ui
{
void askForName (const juce::String& title, const juce::String& current, std::function<void (const juce::String&)> chosen)
{
    auto* window = new juce::AlertWindow (title, {}, juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", current, {});
    window->addButton ("NAME", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // JUCE deletes the window itself once it is dismissed, as the last argument below asks, so the
    // callback reaches the editor through a pointer that turns null with it.
    juce::Component::SafePointer<juce::AlertWindow> safe (window);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe, chosen = std::move (chosen)] (int result)
                                 {
                                     if (result == 1 && safe != nullptr && chosen)
                                         chosen (safe->getTextEditorContents ("name"));
                                 }),
                             true);
}

juce::String storedName (const juce::String& typed) { return typed.trim().toUpperCase(); }
} // namespace vesk::zanjara::ui
