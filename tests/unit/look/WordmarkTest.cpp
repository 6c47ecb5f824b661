/*
 * Checks the lettering of the wordmark: first the widths and strokes of its glyphs as plain
 * numbers, then whole words and the symbol drawn into images and sampled at single points. Drawn
 * turns a point of a glyph's cell into a pixel, so the drawing tests speak in the same units as
 * the width tests. Ink, accent and flourish have colours of their own, which lets a pixel tell the
 * role of the stroke that covered it.
 */
#include "look/Wordmark.h"
#include <gtest/gtest.h>

using namespace vesk;

TEST (Wordmark, UnitsOfWords)
{
    struct Case
    {
        const char* text;
        float units;
    };
    // T is 63 units wide, so HOST is 74 + 74 + 74 + 63.
    for (auto c : { Case { "HOST", 285 }, Case { "host", 285 }, Case { "VESK", 283 }, Case { "I", 11 },
                    Case { "", 0 }, Case { "A B", 74 + 34 + 61 }, Case { "AB ", 74 + 74 + 61 },
                    Case { "FIT", 72 + 24 + 63 }, Case { "WQ", 76 + 63 }, Case { "KW", 72 + 65 },
                    Case { "1", 61 }, Case { "VESK HOST", 74 * 3 + 72 + 34 + 285 } })
        EXPECT_FLOAT_EQ (mark::wordUnits (c.text), c.units) << c.text;

    // Accented capitals measure as their letters; other non-letters have no strokes.
    EXPECT_FLOAT_EQ (mark::wordUnits (juce::String::fromUTF8 ("AÑO")), 74 + 74 + 61);
    EXPECT_FLOAT_EQ (mark::wordUnits (juce::String::fromUTF8 ("Í")), 11);
    EXPECT_TRUE (mark::glyph (mark::capitalOf ((juce::juce_wchar) 0xfffd)).strokes.isEmpty());
    // Here lower case differs from plain letters: h is drawn as H, but á is not turned into Á.
    EXPECT_TRUE (mark::glyph (mark::capitalOf ((juce::juce_wchar) 0xe1)).strokes.isEmpty()) << "only capitals carry marks";
    // H, O and S take 74 each, so T starts at 222, the advance the drawing tests use for it.
    EXPECT_FLOAT_EQ (mark::unitsBefore ("HOST", 3), 222);
}

TEST (Wordmark, AccentMarksBelongToCapitalsOnly)
{
    // Á, É, Í, Ñ, Ó and Ú have a mark besides the strokes of their letter. In the second list even
    // À, a capital, has none.
    for (juce::juce_wchar c : { 0xc1, 0xc9, 0xcd, 0xd1, 0xd3, 0xda })
    {
        EXPECT_FALSE (mark::markOf (c).isEmpty()) << (int) c;
        EXPECT_FALSE (mark::glyph (mark::capitalOf (c)).strokes.isEmpty()) << (int) c;
    }
    for (juce::juce_wchar c : { 0x41, 0x4e, 0xe1, 0xf1, 0xc0 })
        EXPECT_TRUE (mark::markOf (c).isEmpty()) << (int) c;
}

namespace
{
constexpr float kScale = 4.0f;  // size 192: strokes 25.6 units wide, so a sampled point sits well inside
const juce::Colour kInk (0xff102030);
const juce::Colour kAccent (0xffe05010);
const juce::Colour kFlourish (0xff20c040);

/** A word drawn at x 20 on the baseline 280, at 4 times the cap height. */
struct Drawn
{
    // The numbers in accented are letter positions from 0, so { 1 } picks the O of HOST.
    Drawn (const juce::String& text, mark::Hand hand, std::set<int> accented = {}, bool flourish = false)
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        width = mark::word (g, text, 20, 280, 48 * kScale, { kInk, kAccent, kFlourish }, hand, accented, flourish);
    }

    /** The pixel under a glyph point of the cell that starts advance units into the word. */
    juce::Colour at (float advance, float gx, float gy) const
    {
        // Glyph y 54 is the baseline and smaller values lie above it. The point (6, 30) of the
        // first cell falls on pixel (20 + 24, 280 - 96) = (44, 184).
        return image.getPixelAt ((int) (20 + (advance + gx) * kScale), (int) (280 + (gy - 54) * kScale));
    }

    // Without an alpha channel the white fill and full strokes read back as exact colours.
    juce::Image image { juce::Image::RGB, 1600, 360, true };
    float width = 0;
};
} // namespace

TEST (Wordmark, DrawnWordPlacesItsStrokes)
{
    const Drawn host ("HOST", mark::lastInAccent);
    EXPECT_FLOAT_EQ (host.width, 285 * kScale);
    EXPECT_EQ (host.at (0, 6, 30), kInk) << "H's left stem";
    EXPECT_EQ (host.at (0, 31, 30), kInk) << "H's bar";
    EXPECT_EQ (host.at (74, 31, 30), juce::Colours::white) << "inside the O";
    EXPECT_EQ (host.at (74, 31, 6), kInk) << "O's top";
    EXPECT_EQ (host.at (222, 30, 40), kAccent) << "the last letter, T, with hand 1";
    EXPECT_EQ (host.at (222, 10, 6), kAccent) << "T's bar";

    const Drawn plain ("HOST", mark::plain);
    EXPECT_EQ (plain.at (222, 30, 40), kInk);

    const Drawn chosen ("HOST", mark::plain, { 1 });
    EXPECT_EQ (chosen.at (74, 31, 6), kAccent);
    EXPECT_EQ (chosen.at (0, 6, 30), kInk);

    const Drawn lower ("host", mark::plain);
    EXPECT_TRUE (lower.image.getPixelAt (0, 0) == juce::Colours::white);
    EXPECT_EQ (lower.at (0, 6, 30), kInk) << "lower case draws the same capitals";
    EXPECT_EQ (lower.at (222, 30, 40), kInk);
}

TEST (Wordmark, MarkedWordKeepsItsLettersInk)
{
    // With a tilde in the word, hand 1 lights no letter; the tilde itself is accent.
    const Drawn nino (juce::String::fromUTF8 ("NIÑO"), mark::lastInAccent);
    EXPECT_EQ (nino.at (74 + 24 + 74, 31, 6), kInk) << "last letter O stays ink";
    EXPECT_EQ (nino.at (74 + 24, 6, 30), kInk) << "Ñ's stem";
    // A negative y lies above the top of the letters, where the mark is drawn.
    EXPECT_EQ (nino.at (74 + 24, 12, -5), kAccent) << "the tilde's start";

    const Drawn acute (juce::String::fromUTF8 ("ÍA"), mark::plain);
    EXPECT_EQ (acute.at (0, 8, -7), kAccent) << "the acute over I";
}

TEST (Wordmark, FlourishOnTheFirstCapitalEOnly)
{
    const Drawn twice ("EE", mark::plain, {}, true);
    // y 62 is 8 units, or 32 pixels, below the baseline, where an E without the flourish leaves
    // the page white.
    EXPECT_NE (twice.at (0, 6, 62), juce::Colours::white) << "the stem runs below the baseline";
    EXPECT_EQ (twice.at (74, 6, 62), juce::Colours::white);
    EXPECT_NE (twice.at (0, -2, 30), juce::Colours::white) << "the bar left of the arm";

    // The first letter is drawn as a capital too, so the choice must rest on the text as written,
    // not on the shape.
    const Drawn lower ("eE", mark::plain, {}, true);
    EXPECT_EQ (lower.at (0, 6, 62), juce::Colours::white) << "a lower-case e gets no flourish";
    EXPECT_NE (lower.at (74, 6, 62), juce::Colours::white);

    const Drawn none ("EE", mark::plain);
    EXPECT_EQ (none.at (0, 6, 62), juce::Colours::white);
}

TEST (Wordmark, SymbolArchesPartedAroundTheAxis)
{
    juce::Image image (juce::Image::RGB, 200, 200, true);
    {
        // The inner block ends the Graphics object, and with it the drawing, before any pixel is
        // read.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        mark::symbol (g, { 0, 0, 200, 200 }, { kInk, kAccent, kInk });
    }
    // The symbol is 100 units across and fills 200 pixels, so a unit is 2 pixels.
    const auto at = [&] (float ux, float uy) { return image.getPixelAt ((int) (ux * 2), (int) (uy * 2)); };
    EXPECT_EQ (at (15, 50), kInk) << "frame's left side";
    EXPECT_EQ (at (45, 50), kAccent) << "the sun";
    EXPECT_EQ (at (50, 60), juce::Colours::white) << "below the sun";
    EXPECT_EQ (at (30, 53), kInk) << "the thick arch, radius 23";
    // In the band the arch and the sun are cut away; only the faint axis runs through.
    const auto band = at (50, 50);
    EXPECT_NE (band, kAccent);
    EXPECT_NE (band, juce::Colours::white);
    // Neither white nor accent but lighter than full ink, as a stroke that lets the white through
    // would be.
    EXPECT_GT (band.getBrightness(), kInk.getBrightness());
}
