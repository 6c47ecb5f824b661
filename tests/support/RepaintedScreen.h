#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::test
{
/** What a window shows of a component, kept up as a window keeps it: a repaint paints only the
    regions that the component and its children asked to repaint since the last one, at the
    device scale given (as the window's transform rounds them out to whole pixels). A change
    that repaints too little leaves stale pixels here, which a whole fresh paint does not have. */
class RepaintedScreen
{
public:
    /** Paints the whole component once; it must be visible for its repaints to be heard. */
    RepaintedScreen (juce::Component& root, float scale);
    ~RepaintedScreen();

    /** Paints again the regions asked for since the last repaint. */
    void repaint();

    /** Where its pixels differ from a whole paint of the component as it is now (device pixels;
        empty when none do). */
    juce::Rectangle<int> staleAgainstAFreshPaint() const;

    /** The component as shown, at the device scale. */
    const juce::Image& image() const { return shown; }

    /** A whole paint of the component as it is now, at the device scale. */
    juce::Image freshPaint() const;

private:
    struct Asked;

    juce::Component& root;
    const float scale;
    juce::RectangleList<int> asked;
    juce::Image shown;
};
} // namespace vesk::test
