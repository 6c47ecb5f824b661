#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace vesk::zanjara::ui
{
/** A modal "NAME" / "CANCEL" dialog with one text editor "name"; `chosen` gets the editor's text
    only when NAME (or Return) confirms it. Owners capture a safe pointer in `chosen`. */
void askForName (const juce::String& title, const juce::String& current, std::function<void (const juce::String&)> chosen);

/** A typed name as it is stored: trimmed and in upper case; empty when only blanks were typed. */
juce::String storedName (const juce::String& typed);
} // namespace vesk::zanjara::ui
