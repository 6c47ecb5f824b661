#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::zanjara::ui
{
/** A popup click: the right button, or any click with ctrl held. JUCE's isPopupMenu
    takes ctrl-click only on macOS, so ctrl is tested here too. */
inline bool isPopupClick (const juce::ModifierKeys& mods)
{
    return mods.isPopupMenu() || mods.isCtrlDown();
}

inline bool isPopupClick (const juce::MouseEvent& e)
{
    return isPopupClick (e.mods);
}
} // namespace vesk::zanjara::ui
