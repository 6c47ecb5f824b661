/*
 * Turns text into stroked capitals and draws the arch symbol. Text is first split into characters,
 * each is mapped to a plain capital, and that picks a glyph from a table built once; word then
 * places the glyphs side by side and strokes them. The measuring functions use the same split and
 * the same advances as the drawing, so a caller can line things up with a letter before or after
 * it is drawn. The symbol shares only the colours with the lettering and has its own grid of 100
 * units.
 */
#include "look/Wordmark.h"
#include <algorithm>
#include <array>
#include <vector>

namespace vesk::mark
{
namespace
{
struct Letter
{
    const char* strokes;  // M L C Z commands, sub-paths separated by ';'
    // Advance and width differ by the gap to the next letter, 13 units for A (74 - 61) and for I
    // (24 - 11).
    float advance;
    float width;
};

constexpr const char* kO = "M 20,6 L 42,6 C 51,6 56,11 56,20 L 56,40 C 56,49 51,54 42,54 L 20,54 "
                           "C 11,54 6,49 6,40 L 6,20 C 6,11 11,6 20,6 Z";
constexpr const char* kP = "M 6,54 L 6,6 L 42,6 C 51,6 56,11 56,19 C 56,27 51,32 42,32 L 6,32";

// JUCE's path format wants lower-case commands and blanks between the tokens. Its lower-case
// commands take absolute coordinates, unlike those of SVG, so lowering the case moves nothing. A
// semicolon can become a blank because the M after it starts a new sub-path anyway.
juce::Path parse (juce::String commands)
{
    juce::Path p;
    p.restoreFromString (commands.toLowerCase().replaceCharacters (",;", "  "));
    return p;
}

const std::array<Glyph, 26>& alphabet()
{
    // Built on the first call and kept from then on. The rows must stay in order from A to Z,
    // since glyph() indexes them by capital - 'A'.
    static const std::array<Glyph, 26> table = [] {
        const Letter letters[26] = {
            { "M 6,54 L 6,20 C 6,11 11,6 20,6 L 42,6 C 51,6 56,11 56,20 L 56,54; M 6,32 L 56,32", 74, 61 },
            { "M 6,54 L 6,6 L 40,6 C 48,6 52,10 52,18 C 52,26 48,30 40,30 L 6,30; "
              "M 40,30 L 44,30 C 52,30 56,34 56,42 C 56,50 52,54 44,54 L 6,54", 74, 61 },
            { "M 56,6 L 20,6 C 11,6 6,11 6,20 L 6,40 C 6,49 11,54 20,54 L 56,54", 74, 61 },
            { "M 6,6 L 40,6 C 50,6 56,12 56,22 L 56,38 C 56,48 50,54 40,54 L 6,54 Z", 74, 61 },
            { "M 56,6 L 6,6 L 6,54 L 56,54; M 6,30 L 48,30", 74, 61 },
            { "M 56,6 L 6,6 L 6,54; M 6,30 L 48,30", 72, 61 },
            { "M 56,6 L 20,6 C 11,6 6,11 6,20 L 6,40 C 6,49 11,54 20,54 L 56,54 L 56,32 L 34,32", 74, 61 },
            { "M 6,6 L 6,54; M 56,6 L 56,54; M 6,30 L 56,30", 74, 61 },
            { "M 6,6 L 6,54", 24, 11 },
            { "M 56,6 L 56,40 C 56,49 51,54 42,54 L 6,54", 74, 61 },
            { "M 6,6 L 6,54; M 6,30 L 24,30 L 52,6; M 24,30 L 54,54", 72, 61 },
            { "M 6,6 L 6,54 L 56,54", 74, 61 },
            { "M 6,54 L 6,6 L 18,6 L 31,38 L 44,6 L 56,6 L 56,54", 74, 61 },
            { "M 6,54 L 6,6 L 20,6 L 42,54 L 56,54 L 56,6", 74, 61 },
            { kO, 74, 61 },
            { kP, 74, 61 },
            { nullptr, 74, 63 },  // Q: O and its tail
            { nullptr, 74, 61 },  // R: P and its leg
            { "M 56,6 L 18,6 C 10,6 6,10 6,18 C 6,26 10,30 18,30 L 44,30 C 52,30 56,34 56,42 "
              "C 56,50 52,54 44,54 L 4,54", 74, 61 },
            { "M 2,6 L 58,6; M 30,6 L 30,54", 72, 63 },
            { "M 6,6 L 6,40 C 6,49 11,54 20,54 L 42,54 C 51,54 56,49 56,40 L 56,6", 74, 61 },
            { "M 4,6 L 27,54 L 35,54 L 58,6", 74, 61 },
            { "M 2,6 L 14,54 L 20,54 L 31,20 L 42,54 L 48,54 L 60,6", 76, 65 },
            { "M 4,6 L 58,54; M 58,6 L 4,54", 74, 61 },
            { "M 4,6 L 31,30 L 58,6; M 31,30 L 31,54", 74, 61 },
            { "M 6,6 L 56,6 L 6,54 L 56,54", 74, 61 },
        };

        std::array<Glyph, 26> glyphs;
        for (int i = 0; i < 26; ++i)
        {
            // The null strokes of Q and R give an empty string here, which the branches below
            // replace with a shared outline and one more line. The tail of Q ends at x 58, y 60,
            // below the baseline, and Q is 63 wide rather than 61.
            juce::String strokes (letters[i].strokes);
            if (i == 'Q' - 'A')
                strokes = juce::String (kO) + "; M 38,40 L 58,60";
            else if (i == 'R' - 'A')
                strokes = juce::String (kP) + "; M 36,32 L 56,54";

            glyphs[(size_t) i] = { parse (strokes), letters[i].advance, letters[i].width };
        }
        return glyphs;
    }();
    return table;
}

/** The text's characters from its UTF-8 bytes; a malformed sequence (a stray byte, a cut-off
    or overlong sequence, a surrogate) is one U+FFFD, which has no strokes. JUCE's own decoding
    would turn an overlong sequence into a letter. */
std::vector<juce::juce_wchar> charactersOf (const juce::String& text)
{
    std::vector<juce::juce_wchar> out;
    // Read as unsigned bytes, so that a byte from 0x80 up does not turn negative in the
    // comparisons below.
    for (auto* p = reinterpret_cast<const juce::uint8*> (text.toRawUTF8()); *p != 0;)
    {
        const auto lead = *p++;
        if (lead < 0x80)
        {
            out.push_back (lead);
            continue;
        }

        // The lead byte tells how many bytes follow, and lowest is the smallest character that
        // needs that many. The bytes c3 91 give 3 * 64 + 0x11 = 0xd1, which is kept; c1 81 would
        // give 0x41, below 0x80, and is refused. A lead byte that fits no pattern leaves extra at
        // 0.
        int extra = 0;
        juce::juce_wchar c = 0, lowest = 0;
        if ((lead & 0xe0) == 0xc0)
            extra = 1, c = lead & 0x1f, lowest = 0x80;
        else if ((lead & 0xf0) == 0xe0)
            extra = 2, c = lead & 0x0f, lowest = 0x800;
        else if ((lead & 0xf8) == 0xf0)
            extra = 3, c = lead & 0x07, lowest = 0x10000;

        int taken = 0;
        // Stops in front of the first byte that is no continuation, without taking it. The closing
        // zero is such a byte, so a cut-off sequence can't run past the end, and a letter after a
        // broken sequence is still read.
        for (; extra > 0 && taken < extra && (*p & 0xc0) == 0x80; ++taken)
            c = (c << 6) | (*p++ & 0x3f);

        const bool valid = extra > 0 && taken == extra && c >= lowest && c <= 0x10ffff && (c < 0xd800 || c > 0xdfff);
        out.push_back (valid ? c : 0xfffd);
    }
    return out;
}

float advancesBefore (const std::vector<juce::juce_wchar>& chars, size_t index)
{
    float units = 0.0f;
    for (size_t i = 0; i < index && i < chars.size(); ++i)
        units += glyph (capitalOf (chars[i])).advance;
    return units;
}

// The last letter counts with its width, so no gap trails the word: VESK is 3 * 74 + 61 = 283. The
// empty check also keeps size() - 1 from wrapping around.
float unitsOf (const std::vector<juce::juce_wchar>& chars)
{
    if (chars.empty())
        return 0.0f;

    return advancesBefore (chars, chars.size() - 1) + glyph (capitalOf (chars.back())).width;
}

// The order matters: the baseline is moved to 0 while still in glyph units, then scaled, then
// placed. With s = 2 and y = 100 the cap line at 6 lands on (6 - 54) * 2 + 100 = 4.
juce::AffineTransform cell (float advance, float x, float y, float s)
{
    return juce::AffineTransform::translation (advance, -54.0f).scaled (s).translated (x, y);
}
} // namespace

juce::juce_wchar capitalOf (juce::juce_wchar c)
{
    switch (c)
    {
        case 0xc1: return 'A';
        case 0xc9: return 'E';
        case 0xcd: return 'I';
        case 0xd1: return 'N';
        case 0xd3: return 'O';
        case 0xda: return 'U';
        default: break;
    }
    // Only a-z are raised, like the C locale's toupper: no glyph exists for other letters anyway.
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

Glyph glyph (juce::juce_wchar capital)
{
    if (capital >= 'A' && capital <= 'Z')
        return alphabet()[(size_t) (capital - 'A')];

    // A blank or a digit draws nothing but still moves on by the default advance of 34 units.
    return {};
}

juce::Path markOf (juce::juce_wchar c)
{
    switch (c)
    {
        case 0xc1: case 0xc9: case 0xd3: case 0xda: return parse ("M 26,-2 L 40,-12");
        case 0xcd: return parse ("M 2,-2 L 14,-12");
        case 0xd1: return parse ("M 12,-5 C 20,-13 28,-1 36,-7 C 42,-11 46,-11 50,-6");
        default: return {};
    }
}

float wordUnits (const juce::String& text)
{
    return unitsOf (charactersOf (text));
}

float unitsBefore (const juce::String& text, int index)
{
    return advancesBefore (charactersOf (text), (size_t) juce::jmax (index, 0));
}

float word (juce::Graphics& g, const juce::String& text, float x, float y, float size,
            const Colours& colours, Hand hand, const std::set<int>& accented, bool flourish)
{
    const float s = size / 48.0f;
    const auto chars = charactersOf (text);
    auto lit = accented;

    // One marked letter anywhere in the word turns off the accent on the last letter; indices
    // passed in accented stay lit either way.
    const bool anyMark = std::any_of (chars.begin(), chars.end(), [] (auto c) { return ! markOf (c).isEmpty(); });
    if (hand == lastInAccent && ! anyMark && ! chars.empty())
        lit.insert ((int) chars.size() - 1);

    // Looks at the characters as typed, so neither e nor É takes the flourish. The index -1
    // matches no letter.
    const auto firstE = std::find (chars.begin(), chars.end(), (juce::juce_wchar) 'E');
    const int flourished = flourish && firstE != chars.end() ? (int) (firstE - chars.begin()) : -1;

    // The transform moves the path's points but not the stroke's thickness, so thickness is scaled
    // by s here. The lower limits keep small text visible: at size 7 the letters would be 0.93
    // thick and are raised to 1.
    const juce::PathStrokeType letterStroke (juce::jmax (6.4f * s, 1.0f), juce::PathStrokeType::mitered,
                                             juce::PathStrokeType::square);
    const juce::PathStrokeType markStroke (juce::jmax (6.0f * s, 0.8f), juce::PathStrokeType::curved,
                                           juce::PathStrokeType::rounded);
    const juce::PathStrokeType flourishStroke (juce::jmax (0.7f * s, 0.6f), juce::PathStrokeType::mitered,
                                               juce::PathStrokeType::butt);

    float advance = 0.0f;
    for (int i = 0; i < (int) chars.size(); ++i)
    {
        const auto c = chars[(size_t) i];
        const auto letter = glyph (capitalOf (c));
        const auto at = cell (advance, x, y, s);

        g.setColour (lit.count (i) > 0 ? colours.accent : colours.ink);
        g.strokePath (letter.strokes, letterStroke, at);

        const auto accent = markOf (c);
        if (! accent.isEmpty())
        {
            g.setColour (colours.accent);
            g.strokePath (accent, markStroke, at);
        }

        if (i == flourished)
        {
            juce::Path extra;
            // Lengthens the E's stem from the baseline down to 68 and its middle bar 10 units to
            // the left.
            extra.startNewSubPath (6.0f, 54.0f);
            extra.lineTo (6.0f, 68.0f);
            extra.startNewSubPath (-4.0f, 30.0f);
            extra.lineTo (6.0f, 30.0f);
            // Multiplied rather than replaced, so a faded word fades its flourish with it.
            g.setColour (colours.flourish.withMultipliedAlpha (0xd9 / 255.0f));
            g.strokePath (extra, flourishStroke, at);
        }

        advance += letter.advance;
    }

    return unitsOf (chars) * s;
}

void symbol (juce::Graphics& g, juce::Rectangle<float> area, const Colours& colours)
{
    const float k = area.getWidth() / 100.0f;
    const auto at = [&] (float ux, float uy) { return juce::Point<float> (area.getX() + k * ux, area.getY() + k * uy); };
    const auto thin = juce::jmax (0.6f * k, 0.6f);
    const auto centre = at (50.0f, 53.0f);

    g.setColour (colours.ink);
    g.drawRoundedRectangle (juce::Rectangle<float> (at (15.0f, 14.0f), at (85.0f, 86.0f)), 20.0f * k,
                            juce::jmax (5.0f * k, 1.0f));

    {
        // The arches and the sun are parted by a narrow band that the axis runs through.
        juce::Graphics::ScopedSaveState saved (g);
        // Leaves out the strip from 48.8 to 51.2, about 2.7 pixels in an area 112 wide. The clip
        // ends with this block, so the axis can be drawn inside that strip afterwards.
        juce::Path sides;
        sides.addRectangle (juce::Rectangle<float> (at (0.0f, 0.0f), at (48.8f, 100.0f)));
        sides.addRectangle (juce::Rectangle<float> (at (51.2f, 0.0f), at (100.0f, 100.0f)));
        g.reduceClipRegion (sides);

        // JUCE counts these angles clockwise from the top, so minus to plus a quarter turn is the
        // upper half circle.
        const auto arch = [&] (float radius) {
            juce::Path p;
            p.addCentredArc (centre.x, centre.y, radius * k, radius * k, 0.0f,
                             -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
            return p;
        };

        const juce::PathStrokeType outer (thin, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
        // Dashes are used from an area 120 wide upwards, where they come out 0.96 long with gaps
        // of 2.64; below that the arch is solid. The dashed path is already an outline, so it is
        // filled, not stroked.
        if (k >= 1.2f)
        {
            const float dashes[] = { 0.8f * k, 2.2f * k };
            juce::Path dashed;
            outer.createDashedStroke (dashed, arch (30.0f), dashes, 2);
            g.fillPath (dashed);
        }
        else
        {
            g.strokePath (arch (30.0f), outer);
        }

        g.strokePath (arch (23.0f), juce::PathStrokeType (juce::jmax (3.4f * k, 0.6f), juce::PathStrokeType::mitered,
                                                          juce::PathStrokeType::butt));
        // Areas under 60 wide go without the inner arch, and without the axis further down.
        if (k >= 0.6f)
            g.strokePath (arch (15.0f), outer);

        auto sun = arch (9.0f);
        sun.closeSubPath();
        g.setColour (colours.accent);
        g.fillPath (sun);
    }

    if (k >= 0.6f)
    {
        g.setColour (colours.ink.withMultipliedAlpha (0.7f));
        g.drawLine ({ at (50.0f, 26.0f), at (50.0f, 76.0f) }, thin);
    }
}
} // namespace vesk::mark
