#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vesk::legible
{
/** WCAG 2 relative luminance of the 8-bit channels; alpha takes no part. */
float luminance (juce::Colour c);

/** WCAG 2 contrast ratio of two colours, 1 ... 21. */
float contrast (juce::Colour a, juce::Colour b);

/** fg made opaque when it already meets the contrast target against bg; otherwise
    fg's hue stepped in lightness away from bg until it does (white or black at worst). */
juce::Colour reach (juce::Colour fg, juce::Colour bg, float target);
} // namespace vesk::legible
