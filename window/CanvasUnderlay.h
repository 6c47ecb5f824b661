#pragma once

#include "look/DeviceLayer.h"
#include "look/Skin.h"
#include <juce_graphics/juce_graphics.h>
#include <array>

namespace vesk::zanjara
{
/** What the canvas draws first: the gradient with its ripples of water and the page panel. It
    lies under everything the header and the pages draw and changes with nothing but the palette
    and the size, so it is drawn once into a picture at the device's pixels and copied at every
    repaint: the timers repaint the page and the BAR area many times a second, and a gradient and
    25 ripples under each of those regions cost more than all the rest. The picture is keyed on the
    palette colours it reads, the page area and (DeviceLayer) the device scale and place, so a skin
    change or a resize shows at the next repaint and nothing stale is drawn. */
class CanvasUnderlay
{
public:
    /** Draws the layer for the canvas component into g, in canvas units; `pageArea` is the page
        area the panel lies behind. */
    void paint (juce::Graphics& g, const juce::Component& canvas, const Palette& palette, juce::Rectangle<int> pageArea);

    /** The same layer drawn straight into g, as the picture holds it. */
    static void draw (juce::Graphics& g, const Palette& palette, juce::Rectangle<int> pageArea);

private:
    // What the picture was drawn for: the colours read and the panel.
    std::array<juce::uint32, 4> colours {};
    juce::Rectangle<int> panel;
    DeviceLayer layer;
};
} // namespace vesk::zanjara
