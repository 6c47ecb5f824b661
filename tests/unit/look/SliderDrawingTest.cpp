/*
 * Draws sliders offscreen through the look and compares chosen pixels with colours worked out from
 * the current palette. Each test goes through both skins with a SkinScope alive, since the
 * expected colours and the painted background both read the current skin. SliderOnLook sets a
 * value and returns the painted image. Positions along a track are asked of the slider itself, so
 * the samples follow its real geometry, while knob ticks are counted along a circle.
 */
#include "LookTestKit.h"

#include <cmath>

using namespace vesk;
using zanjara::LookAndFeel;

namespace
{
// Replaces the alpha with a value from 0 to 255, so 0xcc gives 204 / 255, or 80 % cover. The cast
// picks JUCE's 8-bit overload; the float one takes 0 to 1.
juce::Colour a (juce::Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8) alpha);
}

// The look is declared before the slider, so it is built first and destroyed last.
struct SliderOnLook
{
    SliderOnLook (juce::Slider::SliderStyle style, int w, int h, double lo, double hi)
    {
        slider.setLookAndFeel (&look);
        slider.setSliderStyle (style);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (lo, hi);
        slider.setBounds (0, 0, w, h);
    }
    ~SliderOnLook() { slider.setLookAndFeel (nullptr); }

    juce::Image at (double value)
    {
        slider.setValue (value, juce::dontSendNotification);
        return test::paintOver (slider);
    }

    LookAndFeel look;
    juce::Slider slider;
};

/** How many separate runs of ink a ring of the knob crosses at the radius. */
int runsOnRing (const juce::Image& image, juce::Point<float> c, float radius, juce::Colour background, int threshold)
{
    int runs = 0;
    bool inside = false, first = false;
    const int steps = 2000;
    for (int i = 0; i < steps; ++i)
    {
        // Angle 0 points straight up and grows clockwise, like JUCE's rotary angles. At the
        // largest radius used, 33, the ring is about 207 pixels long, so 2000 steps take over nine
        // samples a pixel.
        const auto angle = juce::MathConstants<float>::twoPi * (float) i / (float) steps;
        const auto x = (int) std::floor (c.x + radius * std::sin (angle));
        const auto y = (int) std::floor (c.y - radius * std::cos (angle));
        const bool ink = test::channelDistance (image.getPixelAt (x, y), background) > threshold;
        if (i == 0)
            first = ink;
        if (ink && ! inside)
            ++runs;
        inside = ink;
    }
    // A run lying across the start angle is counted at step 0 and again where it begins near the
    // end, so one is taken off. A ring that is ink all the way round has a single run and keeps
    // it.
    return (first && inside && runs > 1) ? runs - 1 : runs;
}
} // namespace

TEST (SliderDrawing, LineBarRunsFromTheOrigin)
{
    for (auto skin : test::bothSkins)
    {
        test::SkinScope scope (skin);
        const auto& p = zanjara::currentPalette();
        SliderOnLook bipolar (juce::Slider::LinearHorizontal, 200, 20, -1.0, 1.0);
        // The line (9.5 ... 10.5) covers half of pixel row 9; the bar (8.5 ... 11.5) all of it.
        const auto line = p.p0.interpolatedWith (p.p6, 0.5f);
        // At row 9 the bar lies over the line, so its colour goes on the half-covered line. The
        // thumb is sampled at row 5, clear of the line, and goes on the bare background.
        const auto bar = line.overlaidWith (a (p.p8, 0xcc));
        const auto thumb = p.p0.overlaidWith (a (p.p8, 0xcc));

        // At 0: no bar, only the line and the thumb in the middle.
        auto image = bipolar.at (0.0);
        EXPECT_TRUE (test::pixelIs (image, 60, 9, line)) << skin;
        EXPECT_TRUE (test::pixelIs (image, 140, 9, line)) << skin;
        const auto thumbX = juce::roundToInt (bipolar.slider.getPositionOfValue (0.0));
        EXPECT_NEAR (thumbX, 100, 8);
        EXPECT_TRUE (test::pixelIs (image, thumbX, 5, thumb, 3)) << skin;

        // At -1: the bar from the left end to the middle.
        image = bipolar.at (-1.0);
        const auto left = juce::roundToInt (bipolar.slider.getPositionOfValue (-1.0));
        // Halfway between the left end and the origin near 100, clear of the thumb, which now
        // stands at the left.
        EXPECT_TRUE (test::pixelIs (image, (left + 100) / 2, 9, bar, 3)) << skin;
        EXPECT_TRUE (test::pixelIs (image, 150, 9, line)) << skin;

        // A slider from 0 starts its bar at the left.
        SliderOnLook unipolar (juce::Slider::LinearHorizontal, 200, 20, 0.0, 1.0);
        image = unipolar.at (0.5);
        const auto start = juce::roundToInt (unipolar.slider.getPositionOfValue (0.0));
        EXPECT_TRUE (test::pixelIs (image, start + 10, 9, bar, 3)) << skin;
        EXPECT_TRUE (test::pixelIs (image, 180, 9, line)) << skin;
    }
}

TEST (SliderDrawing, FaderLevelAndThumb)
{
    for (auto skin : test::bothSkins)
    {
        test::SkinScope scope (skin);
        const auto& p = zanjara::currentPalette();
        SliderOnLook fader (juce::Slider::LinearVertical, 40, 200, 0.0, 1.0);
        const auto level = p.p3.overlaidWith (a (p.p9, 0xbf));

        auto image = fader.at (0.5);
        const auto thumb = juce::roundToInt (fader.slider.getPositionOfValue (0.5));
        // y grows downwards, so the level lies at larger y than the thumb. Column 20 is the middle
        // of the width, 13 is on the thumb but beside the track, and 5 is outside both.
        EXPECT_TRUE (test::pixelIs (image, 20, thumb + 30, level, 3)) << skin;          // level below the thumb
        EXPECT_TRUE (test::pixelIs (image, 20, thumb - 30, p.p3)) << skin;              // bare track above
        EXPECT_TRUE (test::pixelIs (image, 13, thumb, p.p0.overlaidWith (a (p.p8, 0xd9)), 3)) << skin; // thumb at rest
        EXPECT_TRUE (test::pixelIs (image, 5, thumb, p.p0)) << skin;

        fader.slider.setEnabled (false);
        image = fader.at (0.5);
        EXPECT_TRUE (test::pixelIs (image, 20, thumb + 30, p.p3.overlaidWith (a (p.p7, 0x66)), 3)) << skin;
        // The thumb colour expected below is that of an enabled fader.
        fader.slider.setEnabled (true);

        // At the minimum the thumb sits at the bottom and no level shows above it.
        image = fader.at (0.0);
        const auto bottom = juce::roundToInt (fader.slider.getPositionOfValue (0.0));
        EXPECT_GT (bottom, 180);
        EXPECT_TRUE (test::pixelIs (image, 13, bottom, p.p0.overlaidWith (a (p.p8, 0xd9)), 3)) << skin;
        EXPECT_TRUE (test::pixelIs (image, 20, bottom - 10, p.p3)) << skin;
    }
}

TEST (SliderDrawing, KnobTicksLightUpToTheValue)
{
    // Sides 48 and 49 stand on either side of the switch from 20 ticks to 28.
    struct Case { int side; int ticks; };
    for (auto c : { Case { 48, 20 }, Case { 49, 28 }, Case { 80, 28 } }) // drawing areas 44, 45 and 76
        for (auto skin : test::bothSkins)
        {
            test::SkinScope scope (skin);
            const auto& p = zanjara::currentPalette();
            SliderOnLook knob (juce::Slider::RotaryHorizontalVerticalDrag, c.side, c.side, 0.0, 1.0);
            const auto centre = juce::Point<float> ((float) c.side / 2.0f, (float) c.side / 2.0f);
            const auto r = (float) (c.side - 4) / 2.0f;
            // Lit ticks reach 6 pixels in, unlit ones 3.5: a ring 5 pixels in meets only lit ones.
            const int litThreshold = 60;
            // For a side of 80, r is 38 and the ring runs at 33, between the inner ends of the lit
            // ticks at 32 and of the unlit ones at 34.5.
            EXPECT_EQ (runsOnRing (knob.at (1.0), centre, r - 5.0f, p.p0, litThreshold), c.ticks) << c.side << skin;
            EXPECT_EQ (runsOnRing (knob.at (0.0), centre, r - 5.0f, p.p0, litThreshold), 0) << c.side << skin;

            knob.slider.setEnabled (false);
            EXPECT_EQ (runsOnRing (knob.at (1.0), centre, r - 5.0f, p.p0, litThreshold), 0) << c.side << skin;
        }
}

TEST (SliderDrawing, KnobDiscAndPointer)
{
    for (auto skin : test::bothSkins)
    {
        test::SkinScope scope (skin);
        const auto& p = zanjara::currentPalette();
        SliderOnLook knob (juce::Slider::RotaryHorizontalVerticalDrag, 80, 80, 0.0, 1.0);
        const auto params = knob.slider.getRotaryParameters();
        const auto angle = params.startAngleRadians + 0.5f * (params.endAngleRadians - params.startAngleRadians);
        // 38 is half the drawing area of 76. The samples lie at 0.6 of k = 29, which is 17.4
        // pixels from the centre.
        const float k = 38.0f - 9.0f;
        const auto along = [&] (float radius, float a) {
            return juce::Point<int> ((int) std::floor (40.0f + radius * std::sin (a)), (int) std::floor (40.0f - radius * std::cos (a)));
        };
        // 1.5 radians is about 86 degrees, so off is on the disc at the same distance but well
        // away from the pointer.
        const auto tip = along (0.6f * k, angle), off = along (0.6f * k, angle + 1.5f);
        // Three by three pixels let inkIn find the stroke even when rounding puts the tip a pixel
        // aside.
        const juce::Rectangle<int> pointer (tip.x - 1, tip.y - 1, 3, 3);

        auto image = knob.at (0.5);
        EXPECT_TRUE (test::pixelIs (image, off.x, off.y, p.p3)) << skin; // the disc
        EXPECT_GT (test::channelDistance (test::inkIn (image, pointer, p.p3), p.p3), 150) << skin;

        knob.slider.setEnabled (false);
        image = knob.at (0.5);
        EXPECT_LT (test::channelDistance (test::inkIn (image, pointer, p.p3), p.p3), 90) << skin;
    }
}
