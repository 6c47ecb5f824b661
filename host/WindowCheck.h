#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::zanjara
{
/** The diagnostic line of a window: title-bar kind, buttons, resizing and screen bounds. */
juce::String windowCheckLine (bool native, bool close, bool minimise, bool zoom, bool edgesResize,
                              juce::Rectangle<int> bounds);

/** Prints the window's line to standard output when VESK_WINDOW_CHECK is set and not empty,
    and the window is on the desktop. */
void windowCheck (juce::DocumentWindow& window);
} // namespace vesk::zanjara
