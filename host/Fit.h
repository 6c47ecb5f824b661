#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

// Fitting windows onto the screen: the free area of a display and the arithmetic that keeps
// the main window and the product windows inside it. The arithmetic takes the area as an
// argument, so it holds for any screen.
namespace vesk::fit
{
/** The design canvas of the main window and its scale range. */
constexpr int kDesignWidth = 1180;
constexpr int kDesignHeight = 720;
constexpr float kMinScale = 0.5f;
constexpr float kMaxScale = 1.75f;

/** What stays free of the area when a size is fitted, and the gap a window keeps below its top. */
constexpr int kFreeWidth = 16;
constexpr int kFreeHeight = 64;
constexpr int kTopGap = 32;

/** The smallest window a scrolling product window can be made. */
constexpr int kViewportMinWidth = 200;
constexpr int kViewportMinHeight = 150;

/** One display: its whole area and the part not taken by menu bars and docks. */
struct Display
{
    juce::Rectangle<int> total, user;
};

/** The displays the desktop has now, in the framework's order. */
std::vector<Display> displays();

/** The user area of the display that the bounds mostly cover (ties to the later display), or,
    without bounds, of the display under the point (else the one whose centre is nearest it,
    ties to the later); empty with no display. */
juce::Rectangle<int> chooseArea (const std::vector<Display>& displays, const juce::Rectangle<int>* bounds,
                                 juce::Point<int> mouse);

/** The free area for a component (may be null): of the display it mostly covers while it is
    showing, else of the display under the mouse. */
juce::Rectangle<int> freeArea (const juce::Component* component);

/** Whether the desktop has any display at all (none without an X server). */
bool hasDisplay();

/** Nearest integer, ties to even. */
int roundEven (double value);

/** A scale clamped to the range and, on a real area, lowered until the canvas fits in it. */
float fitScale (float scale, juce::Rectangle<int> area);

/** The canvas size at a scale. */
juce::Point<int> designSize (float scale);

/** The scale at which the canvas fits a size whole: the smaller of its two ratios. */
float canvasScale (int width, int height);

/** A window's bounds moved and clipped into the area, below its top gap; unchanged on an empty area. */
juce::Rectangle<int> keepInside (juce::Rectangle<int> window, juce::Rectangle<int> area);

/** The largest a product editor may be shown at on the area: its own size without a real area. */
juce::Point<int> editorLimit (juce::Point<int> editor, juce::Rectangle<int> area);

/** A resizable editor scaled down into the limit, but not below its minimum. */
juce::Point<int> scaledEditor (juce::Point<int> editor, juce::Point<int> limit, juce::Point<int> minimum);

/** True when the editor does not fit the limit. */
bool exceeds (juce::Point<int> editor, juce::Point<int> limit);
} // namespace vesk::fit
