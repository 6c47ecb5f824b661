/*
 * Paints the credits page from the state it holds: items, scroll, elapsed, hovered and
 * contentHeight are read here and not changed. Page::paint works back to front, from the
 * background and a drifting glow through the items to a hint line at the bottom. The wordmark item
 * goes to drawMark, which builds it from the mark lettering, while the other items are drawn as
 * text in their own fonts. The glow's position is worked out first because it also sets how bright
 * each text is.
 */
#include "look/Thanks.h"
#include "look/Wordmark.h"
#include <cmath>

namespace vesk::thanks
{
namespace
{
const juce::Colour kTop (0xff161615);
const juce::Colour kBottom (0xff0c0c0b);
const juce::Colour kSweep (0xfffff4dc);
const juce::Colour kInk (0xffdcd8cc);
const juce::Colour kCaptionGrey (0xff8a877e);
const juce::Colour kHeaderGrey (0xff56544e);
const juce::Colour kAccent (0xff3fd8f0);

// Items fade in one after another: order 0 starts at elapsed 0.25 and is full at 0.85, while order
// 50 starts at 0.25 + 0.9 = 1.15 and is full at 1.75.
float opacityOf (const Page::Item& item, float elapsed)
{
    return juce::jlimit (0.0f, 1.0f, (elapsed - 0.25f - 0.018f * item.order) / 0.6f);
}

void drawMark (juce::Graphics& g, const Page::Item& item, float dy, float a, const juce::String& title)
{
    const auto ink = kInk.withAlpha (a);
    const auto accent = kAccent.withAlpha (a);
    const auto grey = kCaptionGrey.withAlpha (a);

    juce::String word = "VESK";
    bool bare = true;
    if (title.startsWithIgnoreCase ("VESK "))
    {
        const auto rest = title.substring (5).trim();
        if (rest.isNotEmpty() && rest != "VESK")
        {
            word = "VESK " + rest;
            bare = false;
        }
    }

    const float u = mark::wordUnits (word);
    // The block is u + 144 units wide and 110 high, and the tighter side sets the scale. Plain
    // VESK measures 283 units, so an item of 427 by 220 gets min (1, 2) = 1.
    const float s = juce::jmin (item.w / (u + 144), item.h / 110);
    const float left = item.x + item.w / 2 - (u + 144) * s / 2;
    const float top = dy + item.h / 2 - 55 * s;

    mark::symbol (g, { left, top + 2.512f * s, 112 * s, 112 * s }, { ink, accent, ink });

    const float x0 = left + 134 * s;
    if (bare)
        mark::word (g, word, x0, top + 59 * s, 48 * s, { ink, accent, grey }, mark::plain, { 3 }, true);
    else
        mark::word (g, word, x0, top + 59 * s, 48 * s, { ink, accent, grey }, mark::lastInAccent);

    const float yu = top + 64 * s;
    const float t1 = juce::jmax (1.792f * s, 1.0f);
    const float t2 = juce::jmax (2.2f * s, 1.0f);
    // The symbol's own unit, as its area of 112 * s is divided into 100. The solid rule from 15 *
    // q therefore starts at the left side of the symbol's outline.
    const float q = 1.12f * s;
    const auto rule = [&] (float from, float to, float thickness) {
        g.drawLine (from, yu, to, yu, thickness);
    };

    const float dashFrom[] = { 0, 3, 6.5f, 11 };
    const float dashTo[] = { 1, 4.5f, 9, 15 };
    const float dashAlpha[] = { 0.3f, 0.5f, 0.75f, 1 };
    for (int i = 0; i < 4; ++i)
    {
        g.setColour (kInk.withAlpha (a * dashAlpha[i]));
        rule (left + q * dashFrom[i], left + q * dashTo[i], t1);
    }

    g.setColour (ink);
    rule (left + 15 * q, x0 - 4 * s, t1);
    rule (x0, left + (u + 141) * s, t2);

    const int lit = bare ? 3 : word.length() - 1;
    // Measured in the same units as the drawn word, so the accent rule lies exactly under one
    // letter: for plain VESK from 222 to 283 units after x0.
    const float cell = x0 + mark::unitsBefore (word, lit) * s;
    g.setColour (accent);
    rule (cell, cell + mark::glyph (mark::capitalOf (word[lit])).width * s, t2);

    const juce::String maker ("QUARNWICK");
    const float m = 48 * s / 6.6f;
    // Subtracting the maker's own width makes its right edge end where the word above ends.
    mark::word (g, maker, x0 + u * s - mark::wordUnits (maker) * m / 48, yu + 16 * s + m + m / 12, m,
                { grey, grey, grey }, mark::plain);
}
} // namespace

void Page::paint (juce::Graphics& g)
{
    const float W = (float) getWidth();
    const float H = (float) getHeight();
    // The glow swings around the middle between 0.08 and 0.92 of the width, so on a page 1000 wide
    // it stays within 80 to 920.
    const float sx = (std::sin (0.07f * elapsed) * 0.42f + 0.5f) * W;

    g.setGradientFill (juce::ColourGradient (kTop, 0, 0, kBottom, 0, H, false));
    g.fillAll();
    g.setGradientFill (juce::ColourGradient (kSweep.withAlpha ((juce::uint8) 0x12), sx, 0.35f * H,
                                             kSweep.withAlpha ((juce::uint8) 0), sx + 0.55f * W, 0.35f * H, true));
    g.fillAll();

    for (float at : { 0.25f, 0.5f, 0.75f })
    {
        const int x = (int) std::lround (at * W);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
        g.fillRect (x, 0, 1, getHeight());
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x06));
        g.fillRect (x + 1, 0, 1, getHeight());
    }

    for (int i = 0; i < (int) items.size(); ++i)
    {
        const auto& item = items[(size_t) i];
        const float dy = item.y - scroll;
        if (dy + item.h < 0 || dy > H)
            continue;

        const float a = opacityOf (item, elapsed);
        if (a <= 0)
            continue;

        if (item.style == Style::mark)
        {
            drawMark (g, item, dy, a, title);
            continue;
        }

        const auto base = item.style == Style::header    ? kHeaderGrey
                          : item.style == Style::caption ? kCaptionGrey
                                                         : kInk;
        // Distance from the glow in half page widths. Text right under it gets a factor of 1.06,
        // falling to 0.86 at half a page away or more; a hovered name gets 1.25 wherever the glow
        // is.
        const float d = std::abs (item.x + item.w / 2 - sx) / (0.5f * W);
        const float f = (item.style == Style::name && i == hovered) ? 1.25f : 0.86f + 0.2f * juce::jmax (1 - d, 0.0f);
        const auto colour = base.withBrightness (juce::jmin (base.getBrightness() * f, 1.0f));

        const auto r = juce::Rectangle<float> (item.x, dy, item.w, item.h).toNearestInt();
        g.setFont (item.font);
        // A dark copy one pixel up and a faint light one below make the text look cut in. The real
        // colour has to come last to cover both.
        g.setColour (juce::Colours::black.withAlpha (0.75f * a));
        g.drawFittedText (item.text, r.translated (0, -1), juce::Justification::centred, 3, 0.9f);
        g.setColour (juce::Colours::white.withAlpha (0.05f * a));
        g.drawFittedText (item.text, r.translated (0, 1), juce::Justification::centred, 3, 0.9f);
        g.setColour (colour.withAlpha (a));
        g.drawFittedText (item.text, r, juce::Justification::centred, 3, 0.9f);

        if (item.style == Style::header)
        {
            // The rules keep 18 pixels off the text: a header 100 wide centred at 300 gets them at
            // 176 to 232 and 368 to 424.
            const float tw = item.font.getStringWidthFloat (item.text);
            const float cx = item.x + item.w / 2;
            const float ym = dy + item.h / 2;
            g.setColour (kHeaderGrey.withAlpha (0.6f * a));
            g.fillRect (cx - tw / 2 - 74, ym, 56.0f, 1.0f);
            g.fillRect (cx + tw / 2 + 18, ym, 56.0f, 1.0f);
        }
    }

    g.setFont (juce::Font (10.0f, juce::Font::plain));
    // The hint stays hidden until elapsed 1.5 and stops brightening at 2.3, at an opacity of 0.8.
    g.setColour (kHeaderGrey.withAlpha (juce::jmin (juce::jmax (elapsed - 1.5f, 0.0f), 0.8f)));
    g.drawText (contentHeight > H - 30 ? "SCROLL = MOVE   CLICK OR ESC = CLOSE" : "CLICK OR ESC = CLOSE",
                juce::Rectangle<float> (0, H - 24, W, 16), juce::Justification::centred, false);
}
} // namespace vesk::thanks
