#pragma once

#include "look/LookAndFeel.h"

#include <gtest/gtest.h>

namespace vesk::test
{
/** Sets a skin for one test and puts the previous one back. */
struct SkinScope
{
    explicit SkinScope (zanjara::Skin skin) : before (zanjara::currentSkin()) { zanjara::currentSkin() = skin; }
    ~SkinScope() { zanjara::currentSkin() = before; }
    zanjara::Skin before;
};

inline const zanjara::Skin bothSkins[] = { zanjara::VESK, zanjara::ZANJARA };

/** An opaque image of the given background, as a window shows it. */
inline juce::Image canvas (int w, int h, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (background);
    return image;
}

/** The component painted over the window background of the current skin. */
inline juce::Image paintOver (juce::Component& c)
{
    auto image = canvas (c.getWidth(), c.getHeight(), zanjara::currentPalette().p0);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

/** The pixel at (x, y) is the colour as laid over the background beneath, within rounding. */
inline ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected,
                                           int tolerance = 2)
{
    const auto got = image.getPixelAt (x, y);
    if (channelDistance (got, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << got.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true);
}

/** The pixel of an area farthest from the background: the ink of text or strokes drawn there. */
inline juce::Colour inkIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    juce::Colour best = background;
    int bestDistance = -1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const auto d = channelDistance (c, background);
            if (d > bestDistance)
            {
                best = c;
                bestDistance = d;
            }
        }
    return best;
}
} // namespace vesk::test
