/*
 * Reports the state of a window as one line of text. windowCheck reads the flags and bounds from
 * the live window, and windowCheckLine only builds the text from plain values, so the format can
 * be tried without a window.
 */
#include "WindowCheck.h"
#include <cstdio>

namespace vesk::zanjara
{
juce::String windowCheckLine (bool native, bool close, bool minimise, bool zoom, bool edgesResize,
                              juce::Rectangle<int> bounds)
{
    const auto yes = [] (bool b) { return juce::String (b ? "yes" : "no"); };
    // For a window at 100, 80 that is 1180 by 720 the line ends in "bounds 100 80 1180 720".
    return "VESK WINDOW  native " + yes (native) + "  close " + yes (close) + "  minimise " + yes (minimise)
           + "  zoom " + yes (zoom) + "  edges resize " + yes (edgesResize) + "  bounds "
           + juce::String (bounds.getX()) + " " + juce::String (bounds.getY()) + " "
           + juce::String (bounds.getWidth()) + " " + juce::String (bounds.getHeight());
}

void windowCheck (juce::DocumentWindow& window)
{
    if (juce::SystemStats::getEnvironmentVariable ("VESK_WINDOW_CHECK", {}).isEmpty())
        return;

    // The peer exists only while the window is on the desktop; its flags describe the native
    // window.
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;

    const auto style = peer->getStyleFlags();
    const auto line = windowCheckLine (window.isUsingNativeTitleBar(),
                                       (style & juce::ComponentPeer::windowHasCloseButton) != 0,
                                       (style & juce::ComponentPeer::windowHasMinimiseButton) != 0,
                                       (style & juce::ComponentPeer::windowHasMaximiseButton) != 0,
                                       (style & juce::ComponentPeer::windowIsResizable) != 0,
                                       window.getScreenBounds());
    std::fputs ((line + "\n").toRawUTF8(), stdout);
    // Standard output into a pipe is buffered, so without the flush the line could appear late.
    std::fflush (stdout);
}
} // namespace vesk::zanjara
