#pragma once

#include "ZanjaraMain.h"

namespace vesk::zanjara
{
/** The window content's state as one diagnostic line: the page shown, whether the credits
    are up, the waiting MIDI learn and the status text. */
juce::String uiCheckLine (const MainComponent& main);

/** Where the header's keys lie, in canvas units, as one diagnostic line. */
juce::String uiKeysLine (const MainComponent& main);

/** Prints a line to standard output when VESK_UI_CHECK is set and not empty. */
void uiCheck (const juce::String& line);
} // namespace vesk::zanjara
