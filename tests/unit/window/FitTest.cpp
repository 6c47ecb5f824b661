#include "host/Fit.h"
#include "host/WindowCheck.h"
#include <gtest/gtest.h>

using namespace vesk;

namespace
{
using R = juce::Rectangle<int>;
using P = juce::Point<int>;

// A 1440 by 900 screen under a 25-pixel menu bar.
const R laptop { 0, 25, 1440, 875 };
const R huge { 0, 0, 5000, 3000 };
} // namespace

TEST (FitScale, ClampsThenFitsTheFreeArea)
{
    struct Case
    {
        float asked;
        R area;
        float scale;
        P size;
    };
    const Case cases[] = {
        { 2.0f, huge, 1.75f, { 2065, 1260 } },
        { 0.3f, huge, 0.5f, { 590, 360 } },
        { 1.0f, huge, 1.0f, { 1180, 720 } },
        { 1.75f, laptop, (875.0f - 64.0f) / 720.0f, { 1329, 811 } },     // the height limits
        { 1.75f, R (0, 0, 1000, 2000), (1000.0f - 16.0f) / 1180.0f, { 984, 600 } }, // the width limits
        { 1.0f, R (0, 0, 300, 200), 0.5f, { 590, 360 } },                // never below half
        { 2.0f, R(), 1.75f, { 2065, 1260 } },                             // no display: only clamped
        { 0.0f, R (0, 0, 0, 500), 0.5f, { 590, 360 } },                   // unreadable setting reads 0
    };
    for (const auto& c : cases)
    {
        const auto s = fit::fitScale (c.asked, c.area);
        EXPECT_FLOAT_EQ (s, c.scale) << c.asked << " on " << c.area.toString();
        EXPECT_EQ (fit::designSize (s), c.size) << c.asked << " on " << c.area.toString();
    }
    EXPECT_NEAR (fit::fitScale (1.75f, laptop), 1.12639f, 1e-5f);
}

TEST (FitScale, RoundsTiesToEven)
{
    EXPECT_EQ (fit::roundEven (2.5), 2);
    EXPECT_EQ (fit::roundEven (3.5), 4);
    EXPECT_EQ (fit::roundEven (-0.5), 0);
    EXPECT_EQ (fit::roundEven (1297.6), 1298);
}

TEST (FitKeepInside, MovesAndClipsIntoTheAreaBelowItsTopGap)
{
    struct Case
    {
        R window, area, want;
    };
    const Case cases[] = {
        { { 100, 200, 800, 500 }, laptop, { 100, 200, 800, 500 } },      // inside: unchanged
        { { 1000, 200, 800, 500 }, laptop, { 640, 200, 800, 500 } },     // hangs right: moved left
        { { -50, 200, 800, 500 }, laptop, { 0, 200, 800, 500 } },        // hangs left
        { { 100, 40, 800, 500 }, laptop, { 100, 57, 800, 500 } },        // within 32 of the top
        { { 100, 800, 800, 500 }, laptop, { 100, 400, 800, 500 } },      // hangs below
        { { 100, 100, 2065, 1260 }, laptop, { 0, 57, 1440, 843 } },      // too big: clipped, at the corner
        { { 10, 10, 300, 300 }, R (0, 0, 500, 20), { 10, 32, 300, 0 } }, // no room below the gap
        { { 3000, -9, 800, 500 }, R(), { 3000, -9, 800, 500 } },         // no area: stays
    };
    for (const auto& c : cases)
        EXPECT_EQ (fit::keepInside (c.window, c.area), c.want) << c.window.toString() << " in " << c.area.toString();
}

TEST (FitArea, ComponentGetsTheDisplayItMostlyCovers)
{
    const std::vector<fit::Display> two {
        { R (0, 0, 1000, 800), R (0, 25, 1000, 775) },
        { R (1000, 0, 1000, 800), R (1000, 0, 1000, 760) },
    };
    const R mostlyLeft (600, 100, 500, 300), mostlyRight (800, 100, 500, 300), even (900, 100, 200, 300), nowhere (5000, 0, 10, 10);
    EXPECT_EQ (fit::chooseArea (two, &mostlyLeft, {}), two[0].user);
    EXPECT_EQ (fit::chooseArea (two, &mostlyRight, {}), two[1].user);
    EXPECT_EQ (fit::chooseArea (two, &even, {}), two[1].user);     // a tie goes to the later display
    EXPECT_EQ (fit::chooseArea (two, &nowhere, {}), two[1].user);  // no overlap: the last display
}

TEST (FitArea, WithoutComponentTheMouseChooses)
{
    const std::vector<fit::Display> two {
        { R (0, 0, 1000, 800), R (0, 25, 1000, 775) },
        { R (1000, 0, 1000, 800), R (1000, 0, 1000, 760) },
    };
    EXPECT_EQ (fit::chooseArea (two, nullptr, { 10, 10 }), two[0].user);
    EXPECT_EQ (fit::chooseArea (two, nullptr, { 1000, 0 }), two[1].user);      // left and top inclusive
    EXPECT_EQ (fit::chooseArea (two, nullptr, { 999, 799 }), two[0].user);
    EXPECT_EQ (fit::chooseArea (two, nullptr, { 2500, 400 }), two[1].user);    // outside: nearest centre
    EXPECT_EQ (fit::chooseArea (two, nullptr, { -900, 400 }), two[0].user);
    EXPECT_EQ (fit::chooseArea (two, nullptr, { 1000, 5000 }), two[1].user);   // equally near: the later
    EXPECT_EQ (fit::chooseArea ({}, nullptr, { 10, 10 }), R());
}

TEST (FitEditor, LimitScaleAndViewport)
{
    const P big { 1600, 1000 };
    const auto limit = fit::editorLimit (big, laptop);
    EXPECT_EQ (limit, P (1424, 811));
    EXPECT_TRUE (fit::exceeds (big, limit));

    // Resizable: scaled by min (1424 / 1600, 811 / 1000) = 0.811, and then it fits.
    const auto scaled = fit::scaledEditor (big, limit, {});
    EXPECT_EQ (scaled, P (1298, 811));
    EXPECT_FALSE (fit::exceeds (scaled, limit));

    // A constrainer's minimum above that keeps it too large: the viewport follows.
    const auto held = fit::scaledEditor (big, limit, { 1500, 900 });
    EXPECT_EQ (held, P (1500, 900));
    EXPECT_TRUE (fit::exceeds (held, limit));

    // A small editor is its own limit; without a display, so is any editor.
    EXPECT_EQ (fit::editorLimit ({ 520, 220 }, laptop), P (520, 220));
    EXPECT_EQ (fit::editorLimit (big, R()), big);
    EXPECT_EQ (fit::editorLimit (big, R (0, 0, 10, 50)), P (0, 0));
}

TEST (WindowCheckLine, NamesEveryPartInOrder)
{
    EXPECT_EQ (zanjara::windowCheckLine (true, true, true, true, true, { 50, 40, 1180, 720 }),
               "VESK WINDOW  native yes  close yes  minimise yes  zoom yes  edges resize yes  bounds 50 40 1180 720");
    EXPECT_EQ (zanjara::windowCheckLine (false, true, false, true, false, { -3, 0, 590, 360 }),
               "VESK WINDOW  native no  close yes  minimise no  zoom yes  edges resize no  bounds -3 0 590 360");
}
