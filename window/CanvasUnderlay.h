#pragma once

#include "look/Skin.h"
#include <juce_graphics/juce_graphics.h>
#include <array>

namespace vesk::zanjara
{
/** What the canvas draws first: the gradient with its ripples of water and the page panel. It
    lies under everything the header and the pages draw and changes with nothing but the palette
    and the size, so it is drawn once into an image at the device's pixels and blitted at every
    repaint: the timers repaint the page and the BAR area many times a second, and a gradient and
    25 ripples under each of those regions cost more than all the rest. The image is keyed on the
    palette colours it reads and on the device scale and offset, so a skin change or a resize
    shows at the next repaint and nothing stale is drawn. */
class CanvasUnderlay
{
public:
    /** Draws the layer in canvas units; `canvas` is the canvas's transform in the window, `pageArea`
        the page area the panel lies behind. */
    void paint (juce::Graphics& g, const Palette& palette, const juce::AffineTransform& canvas, juce::Rectangle<int> pageArea);

    /** The same layer drawn straight into g, as the image holds it. */
    static void draw (juce::Graphics& g, const Palette& palette, juce::Rectangle<int> pageArea);

private:
    // What the image was drawn for: the colours read, the device scale and offset, the panel.
    std::array<juce::uint32, 4> colours {};
    std::array<float, 3> placed {};
    juce::Rectangle<int> panel;
    juce::Image image;
};
} // namespace vesk::zanjara
