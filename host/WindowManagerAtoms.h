#pragma once

namespace vesk::fit
{
/** Makes sure the X server knows the window-manager atoms JUCE asks for. On an X server without
    a window manager (a bare Xvfb) they do not exist, and JUCE 7.0.5 then asks for a window
    property named by atom None whenever it puts a window on the screen, which makes Xlib end the
    process. Creating the atoms is a no-op where a window manager runs. Call before JUCE opens its
    display; does nothing off X11 or without a display. */
void defineWindowManagerAtoms();
} // namespace vesk::fit
