#include "WindowManagerAtoms.h"
// JUCE's own dynamically loaded Xlib, declared only with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::fit
{
void defineWindowManagerAtoms()
{
   #if JUCE_LINUX
    auto* x = juce::X11Symbols::getInstance();
    if (x == nullptr || ! x->loadAllSymbols())
        return;
    auto* display = x->xOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    for (const auto* name : { "WM_STATE", "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE",
                              "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE",
                              "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO" })
        x->xInternAtom (display, name, False);
    // The connection stays open: an X server without other clients resets when the last one
    // leaves, and its atoms go with it.
   #endif
}
} // namespace vesk::fit
