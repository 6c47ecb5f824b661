/*
 * Draws sliders from the position JUCE has already worked out. For linear styles it is a pixel
 * coordinate, drawn as a fader when the slider is vertical and as a thin line otherwise. For
 * rotary styles it is a fraction from 0 to 1 that becomes an angle between the start and end
 * angles. Both entry points fetch the palette at each call and keep nothing between paints.
 */
#include "LookAndFeel.h"

#include <cmath>

namespace vesk::zanjara
{
namespace
{
bool isVertical (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical
           || style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical;
}

bool isActive (const juce::Slider& s)
{
    return s.isMouseOverOrDragging();
}

juce::Point<float> atAngle (juce::Point<float> c, float radius, float angle)
{
    // Angle 0 points up and grows clockwise; screen y grows downwards, hence the minus on the
    // cosine. At pi / 2 the point lies radius to the right of c.
    return { c.x + radius * std::sin (angle), c.y - radius * std::cos (angle) };
}

void drawFader (juce::Graphics& g, const Palette& p, int x, int y, int width, int height, float pos, juce::Slider& s)
{
    const auto cx = (float) x + (float) width / 2.0f;
    g.setColour (p.p3);
    g.fillRoundedRectangle (cx - 3.0f, (float) y, 6.0f, (float) height, 3.0f);

    g.setColour (s.isEnabled() ? p.p9.withAlpha ((juce::uint8) 0xbf) : p.p7.withAlpha ((juce::uint8) 0x66));
    // pos is the thumb's y, so the fill runs from there to the bottom: with y 0, height 100 and
    // pos 30 it is 70 high.
    g.fillRoundedRectangle (cx - 2.0f, pos, 4.0f, (float) (y + height) - pos, 2.0f);

    g.setColour (isActive (s) ? p.p8 : p.p8.withAlpha ((juce::uint8) 0xd9));
    g.fillRoundedRectangle (cx - 9.0f, pos - 3.0f, 18.0f, 6.0f, 2.0f);
}

void drawLine (juce::Graphics& g, const Palette& p, int x, int y, int width, int height, float pos, juce::Slider& s)
{
    const auto cy = (float) y + (float) height / 2.0f;
    g.setColour (p.p6);
    g.fillRect ((float) x, cy - 0.5f, (float) width, 1.0f);

    // A range that goes below zero is filled from the middle of the track, to either side; the
    // middle stands for zero only in an unskewed range such as -12 to 12.
    const auto origin = s.getMinimum() < 0.0 ? (float) x + (float) width / 2.0f : (float) x;
    g.setColour (p.p8.withAlpha ((juce::uint8) 0xcc));
    g.fillRect (juce::jmin (pos, origin), cy - 1.5f, std::abs (pos - origin), 3.0f);
    g.fillRect (pos - 1.0f, cy - 5.5f, 2.0f, 11.0f);
}
} // namespace

void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto& p = currentPalette();
    if (isVertical (slider.getSliderStyle()))
        drawFader (g, p, x, y, width, height, sliderPos, slider);
    else
        drawLine (g, p, x, y, width, height, sliderPos, slider);
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float startAngle, float endAngle, juce::Slider& slider)
{
    const auto& p = currentPalette();
    const juce::Rectangle<float> area ((float) x + 2.0f, (float) y + 2.0f, (float) juce::jmax (width - 4, 0),
                                       (float) juce::jmax (height - 4, 0));
    const auto d = juce::jmin (area.getWidth(), area.getHeight());
    const auto r = d / 2.0f;
    const auto c = area.getCentre();
    const auto angle = startAngle + sliderPos * (endAngle - startAngle);
    const bool enabled = slider.isEnabled();

    const int n = d > 44.0f ? 28 : 20;
    // Sorted so that the test below also works when the end angle is less than the start angle.
    const auto lo = juce::jmin (startAngle, angle), hi = juce::jmax (startAngle, angle);
    for (int i = 0; i < n; ++i)
    {
        // Each tick sits in the middle of its slice of the sweep. With 20 ticks and sliderPos 0.5,
        // tick 9 is at 0.475 and lit, tick 10 at 0.525 and unlit.
        const auto a = startAngle + ((float) i + 0.5f) * (endAngle - startAngle) / (float) n;
        if (enabled && a >= lo && a <= hi)
        {
            g.setColour (p.p8.withAlpha ((juce::uint8) 0xcc));
            g.drawLine ({ atAngle (c, r - 1.0f, a), atAngle (c, r - 6.0f, a) }, 2.0f);
        }
        else
        {
            g.setColour (p.p6.brighter (0.3f));
            g.drawLine ({ atAngle (c, r - 1.0f, a), atAngle (c, r - 3.5f, a) }, 1.0f);
        }
    }

    // A knob too small for its ring draws no disc rather than an inverted one.
    const auto k = r - 9.0f;
    // With the 2 pixel margin on each side this happens when the shorter side is 22 or less; the
    // ticks are already drawn by then.
    if (k <= 0.0f)
        return;
    const juce::Rectangle<float> disc (c.x - k, c.y - k, 2.0f * k, 2.0f * k);
    g.setColour (p.p3);
    g.fillEllipse (disc);
    g.setColour (isActive (slider) ? p.p8.withAlpha ((juce::uint8) 0x99) : p.p2.brighter (0.2f));
    g.drawEllipse (disc, 1.0f);

    g.setColour (enabled ? p.p8.withAlpha ((juce::uint8) 0xf2) : p.p8.withAlpha ((juce::uint8) 0x59));
    g.drawLine ({ atAngle (c, 0.25f * k, angle), atAngle (c, 0.92f * k, angle) }, 1.6f);
}
} // namespace vesk::zanjara
