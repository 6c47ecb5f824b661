#pragma once

#include <juce_graphics/juce_graphics.h>
#include <set>

/** The maker's monoline lettering: capitals stroked in a 48-unit cap height
    (cells run from y 6 at the top to the baseline at y 54). */
namespace vesk::mark
{
/** One letter: its strokes, the advance to the next cell and its own extent. */
struct Glyph
{
    juce::Path strokes;
    float advance = 34.0f;
    float width = 61.0f;
};

struct Colours
{
    juce::Colour ink;       // the letters
    juce::Colour accent;    // accented letters and every accent mark
    juce::Colour flourish;  // the flourish's extra strokes
};

/** lastInAccent draws the word's last letter in the accent colour, unless a letter carries a mark. */
enum Hand
{
    plain = 0,
    lastInAccent = 1
};

/** The capital a character is drawn with: accented capitals lose their mark, a-z are raised. */
juce::juce_wchar capitalOf (juce::juce_wchar c);

/** The glyph of a capital (see capitalOf); characters outside A-Z have no strokes. */
Glyph glyph (juce::juce_wchar capital);

/** The accent mark of an unmapped character (Á É Í Ó Ú Ñ), empty for every other. */
juce::Path markOf (juce::juce_wchar c);

/** The advances of every character but the last, plus the last one's width; 0 for "". */
float wordUnits (const juce::String& text);

/** The sum of the advances of the characters before index. */
float unitsBefore (const juce::String& text, int index);

/** Draws text with its first cell at x and its baseline at y, size being the cap height;
    returns the drawn width, wordUnits (text) * size / 48. accented holds character indices
    drawn in the accent colour; flourish adorns the first capital E. */
float word (juce::Graphics& g, const juce::String& text, float x, float y, float size,
            const Colours& colours, Hand hand, const std::set<int>& accented = {}, bool flourish = false);

/** The arch symbol, drawn into a square area (its ink and accent colours). */
void symbol (juce::Graphics& g, juce::Rectangle<float> area, const Colours& colours);
} // namespace vesk::mark
