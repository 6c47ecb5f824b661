#include "CanvasUnderlay.h"
#include "host/Fit.h"
#include "look/LookAndFeel.h"
#include <cmath>

namespace vesk::zanjara
{
namespace
{
constexpr auto kW = (float) fit::kDesignWidth;
constexpr auto kH = (float) fit::kDesignHeight;

void paintWater (juce::Graphics& g, const Palette& p)
{
    g.setGradientFill (juce::ColourGradient (p.p0.brighter (0.06f), 0.0f, 0.0f, p.p0.darker (0.25f), 0.0f, kH, false));
    g.fillRect (0.0f, 0.0f, kW, kH);

    // Ripples that cannot touch the clip are not stroked.
    const auto clip = g.getClipBounds().toFloat();
    for (int i = 1; i <= 25; ++i)
    {
        const float y = (float) i * kH / 26.0f;
        const float u = ((float) (i % 4) - 1.5f) * 0.018f * kH;
        if (y + std::abs (u) + 1.0f < clip.getY() || y - std::abs (u) - 1.0f > clip.getBottom())
            continue;
        juce::Path ripple;
        ripple.startNewSubPath (0.0f, y);
        ripple.cubicTo (0.3f * kW, y + u, 0.62f * kW, y - u, kW, y + 0.4f * u);
        g.setColour (p.p9.withAlpha ((float) (i % 3) * 0.009f + 0.012f));
        g.strokePath (ripple, juce::PathStrokeType (0.7f));
    }
}
} // namespace

void CanvasUnderlay::draw (juce::Graphics& g, const Palette& p, juce::Rectangle<int> pageArea)
{
    paintWater (g, p);
    // The panel comes last in the canvas's order, but nothing the header draws reaches the page
    // area, so it can lie in this layer.
    LookAndFeel::drawPanel (g, pageArea.expanded (2).toFloat(), {}, true);
}

void CanvasUnderlay::paint (juce::Graphics& g, const juce::Component& canvas, const Palette& p, juce::Rectangle<int> pageArea)
{
    const std::array<juce::uint32, 4> now { p.p0.getARGB(), p.p1.getARGB(), p.p2.getARGB(), p.p9.getARGB() };
    if (layer.stale (canvas, g, { 0, 0, (int) kW, (int) kH }) || now != colours || pageArea != panel)
    {
        // Opaque, so it is copied rather than blended; around the canvas the window's own colour,
        // as drawing the layer straight onto the window gives.
        layer.redraw (p.p0, [&p, pageArea] (juce::Graphics& into) { draw (into, p, pageArea); });
        colours = now;
        panel = pageArea;
    }
    layer.show (g);
}
} // namespace vesk::zanjara
