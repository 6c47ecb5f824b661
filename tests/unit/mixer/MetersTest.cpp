/*
 * Checks the mixer's level helpers against worked numbers: the decibel text of a linear gain, the
 * fader's skewed travel, and the meter bar with its test for a visible move. The bar is painted
 * into an off-screen image and judged by single pixels. The skin is a global shared by the tests,
 * so the one that changes it sets it back.
 */
#include "look/Skin.h"
#include "mixer/Meters.h"
#include <gtest/gtest.h>

using namespace vesk::zanjara;

TEST (LevelReadout, DecibelsOfALinearGain)
{
    // 0.0001 is exactly -80 dB and already reads -INF, while 0.0001001 lies just above and reads
    // -80.0. 1.005 is +0.04 dB, which rounds to 0.0 and so carries no plus sign.
    const struct
    {
        double level;
        const char* text;
    } cases[] = { { 0.0, "-INF dB" },       { 0.0001, "-INF dB" }, { 0.0001001, "-80.0 dB" }, { 0.5, "-6.0 dB" },
                  { 1.0, "0.0 dB" },        { 1.25, "+1.9 dB" },   { 1.005, "0.0 dB" },       { -1.0, "-INF dB" },
                  { std::nan (""), "-INF dB" } };
    for (const auto& c : cases)
        EXPECT_EQ (ui::levelReadout (c.level), juce::String (c.text)) << c.level;
}

TEST (LevelFader, ZeroPointThreeFiveSitsAtTheMiddleOfTheTravel)
{
    juce::Slider fader;
    ui::makeLevelFader (fader);
    EXPECT_NEAR (fader.proportionOfLengthToValue (0.5), 0.35, 1e-6);
    // With 0 at the bottom and 1.25 at the top, 0.35 / 1.25 = 0.28, and ln 0.5 / ln 0.28 = 0.5445.
    EXPECT_NEAR (fader.getSkewFactor(), 0.5445, 1e-4);
    EXPECT_FALSE (fader.isSymmetricSkew());
    EXPECT_EQ (fader.getDoubleClickReturnValue(), 1.0);
    EXPECT_EQ (fader.getMaximum(), 1.25);
}

namespace
{
// A 10 x 132 bar drawn at (4, 4) in an image with room for the tick beside it.
juce::Image meter (float level)
{
    juce::Image image (juce::Image::ARGB, 18, 140, true);
    juce::Graphics g (image);
    ui::meterBar (g, { 4.0f, 4.0f, 10.0f, 132.0f }, level);
    return image;
}
} // namespace

TEST (MeterBar, MinusSixtyToPlusSixWithTheTick)
{
    for (auto skin : { VESK, ZANJARA })
    {
        currentSkin() = skin;
        const auto& p = getPalette (skin);
        // 0 dB lies 120 of 132 pixels above the bottom: its tick row is y 16.
        for (float silent : { 0.0f, 0.001f, 0.0005f })
        {
            const auto img = meter (silent);
            EXPECT_EQ (img.getPixelAt (9, 130), p.p3) << silent;
            EXPECT_EQ (img.getPixelAt (9, 16), p.p2);
            EXPECT_EQ (img.getPixelAt (2, 16), p.p2) << "the tick reaches beyond the bar";
        }
        const auto unity = meter (1.0f);
        EXPECT_EQ (unity.getPixelAt (9, 134), p.p9);
        EXPECT_EQ (unity.getPixelAt (9, 18), p.p9);
        EXPECT_EQ (unity.getPixelAt (9, 10), p.p3) << "nothing above the tick at 0 dB";

        // 2.0 is just over +6 dB, so it fills the bar to its top row at y 4.
        const auto hot = meter (2.0f);
        EXPECT_EQ (hot.getPixelAt (9, 5), p.p11);
        EXPECT_EQ (hot.getPixelAt (9, 100), p.p9);
    }
    currentSkin() = ZANJARA;
}

TEST (MeterBar, OnlyAMoveThatDrawsDifferentlyCountsAsOne)
{
    // Over 66 dB and 400 pixels, 1.0 to 0.85 is 1.4 dB or more than 8 pixels, while 0.5 to 0.5001
    // is about a hundredth of a pixel. 2.0 and 3.0 fill the bar alike, and both values below -60
    // dB leave it empty.
    const struct
    {
        float before, after;
        bool moved;
    } cases[] = { { 0.0f, 0.0f, false },      { 0.0005f, 0.0004f, false }, { 1.0f, 0.85f, true },
                  { 0.5f, 0.5001f, false },   { 0.0f, 0.002f, true },      { 2.0f, 3.0f, false },
                  { 1.0f, std::nanf (""), true } };
    for (const auto& c : cases)
        EXPECT_EQ (ui::meterMoved (c.before, c.after, 400.0f), c.moved) << c.before << " > " << c.after;
}
