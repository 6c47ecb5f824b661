/*
 * reach() looks for a readable version of a colour by testing candidates with contrast(), which
 * compares two luminance() values, themselves weighted sums of channels that linear() has freed
 * from gamma.
 */
#include "Legible.h"

#include <cmath>

namespace vesk::legible
{
namespace
{
float linear (juce::uint8 channel)
{
    const auto v = channel / 255.0f;
    return v <= 0.03928f ? v / 12.92f : std::pow ((v + 0.055f) / 1.055f, 2.4f);
}
} // namespace

float luminance (juce::Colour c)
{
    return 0.2126f * linear (c.getRed()) + 0.7152f * linear (c.getGreen()) + 0.0722f * linear (c.getBlue());
}

float contrast (juce::Colour a, juce::Colour b)
{
    const auto la = luminance (a), lb = luminance (b);
    return (juce::jmax (la, lb) + 0.05f) / (juce::jmin (la, lb) + 0.05f);
}

juce::Colour reach (juce::Colour fg, juce::Colour bg, float target)
{
    if (contrast (fg, bg) >= target)
        return fg.withAlpha ((juce::uint8) 0xff);

    const auto hue = fg.getHue(), saturation = fg.getSaturation(), l = fg.getLightness();
    // Near 0.18 white and black contrast about equally with bg: 1.05 / 0.23 is 4.57 and 0.23 /
    // 0.05 is 4.6. Below it there is more room towards white.
    const bool dark = luminance (bg) < 0.18f;
    for (int i = 1; i <= 100; ++i)
    {
        const auto step = (float) i / 100.0f;
        const auto lightness = dark ? l + (1.0f - l) * step : l * (1.0f - step);
        const auto candidate = juce::Colour::fromHSL (hue, saturation, lightness, 1.0f);
        if (contrast (candidate, bg) >= target)
            return candidate;
    }
    // Step 100 has already tried full or zero lightness, so the target is out of reach in this
    // direction.
    return dark ? juce::Colours::white : juce::Colours::black;
}
} // namespace vesk::legible
