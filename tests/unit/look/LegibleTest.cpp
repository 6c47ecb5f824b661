#include "look/Legible.h"
#include "look/Skin.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST (Legible, ContrastOfThePalettesDimAndPlainText)
{
    struct Case { zanjara::Skin skin; float dim, plain; };
    for (auto c : { Case { zanjara::VESK, 3.60f, 12.85f }, Case { zanjara::ZANJARA, 4.75f, 14.08f } })
    {
        const auto& p = zanjara::getPalette (c.skin);
        EXPECT_NEAR (legible::contrast (p.p7, p.p1), c.dim, 0.01f);
        EXPECT_NEAR (legible::contrast (p.p8, p.p1), c.plain, 0.01f);
        // Plain text already reads well and is never changed; dim text is lightened just enough.
        EXPECT_EQ (legible::reach (p.p8, p.p1, 5.0f), p.p8);
        const auto dim = legible::reach (p.p7, p.p1, 5.0f);
        EXPECT_GE (legible::contrast (dim, p.p1), 5.0f);
        EXPECT_LT (legible::contrast (dim, p.p1), 5.3f);
        EXPECT_GT (dim.getLightness(), p.p7.getLightness());
        EXPECT_NEAR (dim.getHue(), p.p7.getHue(), 0.02f);
    }
}

TEST (Legible, EdgesOfTheSteps)
{
    // A legible colour comes back opaque.
    const auto halfWhite = juce::Colours::white.withAlpha ((juce::uint8) 0x80);
    EXPECT_EQ (legible::reach (halfWhite, juce::Colours::black, 5.0f), juce::Colours::white);

    // Black on black: the first grey up the lightness steps that meets the target, not white.
    const auto fromBlack = legible::reach (juce::Colours::black, juce::Colours::black, 5.0f);
    EXPECT_GE (legible::contrast (fromBlack, juce::Colours::black), 5.0f);
    EXPECT_LT (legible::contrast (fromBlack.withLightness (fromBlack.getLightness() - 0.01f), juce::Colours::black), 5.0f);
    EXPECT_EQ (fromBlack.getSaturation(), 0.0f);

    // A grey keeps hue and saturation 0.
    const auto grey = legible::reach (juce::Colour (0xff404040), juce::Colour (0xff202020), 5.0f);
    EXPECT_EQ (grey.getSaturation(), 0.0f);
    EXPECT_EQ (grey.getRed(), grey.getGreen());
    EXPECT_EQ (grey.getGreen(), grey.getBlue());
    EXPECT_GE (legible::contrast (grey, juce::Colour (0xff202020)), 5.0f);

    // A target no colour meets: white on dark, black on light.
    EXPECT_EQ (legible::reach (juce::Colour (0xff808080), juce::Colours::black, 25.0f), juce::Colours::white);
    EXPECT_EQ (legible::reach (juce::Colour (0xff808080), juce::Colours::white, 25.0f), juce::Colours::black);
}

TEST (Legible, BackgroundAtTheThresholdCountsAsLight)
{
    // The grey whose luminance is nearest 0.18 from above: the foreground gets darker, not lighter.
    juce::Colour bg;
    for (int v = 0; v < 256; ++v)
        if (legible::luminance (juce::Colour ((juce::uint8) v, (juce::uint8) v, (juce::uint8) v)) >= 0.18f)
        {
            bg = juce::Colour ((juce::uint8) v, (juce::uint8) v, (juce::uint8) v);
            break;
        }
    const juce::Colour fg (0xff8a8a8a);
    const auto out = legible::reach (fg, bg, 3.0f);
    EXPECT_LT (out.getLightness(), fg.getLightness());
    EXPECT_GE (legible::contrast (out, bg), 3.0f);
}
