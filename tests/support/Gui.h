#pragma once

#include "support/Display.h"
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::test
{
/** Whether the run is CI's, where a test that needs a display must never skip. */
bool underCi();

/** The component painted into an image of its own size (its own coordinates, before any
    transform its parent gives it). */
juce::Image snapshot (juce::Component& component);

/** The component painted as its window's peer paints it on screen: through the graphics context
    its look and feel makes, into an image of its size. */
juce::Image peerShot (juce::Component& component);

/** The colour at a point of a component's own coordinates, from a fresh snapshot. */
juce::Colour pixelAt (juce::Component& component, juce::Point<int> at);

/** How many pixels of a rectangle of the image are within 24 levels of the colour in each of
    red, green, blue and alpha (text is antialiased: its cores count). */
int pixelsLike (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour);

/** What a user's mouse gets on a press at a point of root's coordinates: the deepest child
    there that takes clicks, or root itself. */
juce::Component* componentAt (juce::Component& root, juce::Point<float> at);

/** A press and release at a point of root's coordinates, delivered to the component under it
    (see componentAt) with the given modifiers (left button unless they name another). */
void click (juce::Component& root, juce::Point<float> at, juce::ModifierKeys mods = {});

/** A popup click with ctrl held and the left button: the form JUCE does not count as a popup
    click on Linux. */
void ctrlClick (juce::Component& root, juce::Point<float> at);

/** A right-button click. */
void rightClick (juce::Component& root, juce::Point<float> at);

/** A press, moves through the points and a release, all in target's own coordinates. */
void drag (juce::Component& target, juce::Point<float> from, std::initializer_list<juce::Point<float>> through,
           juce::ModifierKeys mods = {});

/** A double click at a point of target's own coordinates. */
void doubleClick (juce::Component& target, juce::Point<float> at);

/** A wheel turn over a point of target's own coordinates. */
void wheel (juce::Component& target, juce::Point<float> at, float deltaY, juce::ModifierKeys mods = {});

/** A key press handed to the component and then up its parents until one takes it, as JUCE
    does for the focused component. Returns whether one did. */
bool press (juce::Component& focused, const juce::KeyPress& key);
} // namespace vesk::test

/** Skips a test that needs windows where there is no display, or fails it under CI. */
#define VESK_NEEDS_DISPLAY()                                          \
    if (! ::vesk::test::windowsCanOpen())                             \
    {                                                                 \
        if (::vesk::test::underCi())                                  \
            FAIL() << "no display under CI: the window tests must run"; \
        GTEST_SKIP() << "no display";                                 \
    }
