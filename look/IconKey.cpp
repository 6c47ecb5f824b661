/*
 * The key paints in two layers: a tinted backing when it is toggled on or held down, then one icon
 * chosen by kind. The icon helpers work in a 14 by 14 box whose top left corner is o; where they
 * take c, it is the centre of that box. They draw in whatever colour the graphics context has, so
 * paintButton sets it before the switch. The palette is read at each paint, so a skin change needs
 * only a repaint.
 */
#include "IconKey.h"

#include "Skin.h"

#include <cmath>

namespace vesk::zanjara::ui
{
namespace
{
void dot (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    g.fillEllipse (centre.x - diameter / 2.0f, centre.y - diameter / 2.0f, diameter, diameter);
}

void drawDie (juce::Graphics& g, juce::Point<float> o)
{
    g.drawRoundedRectangle (o.x, o.y, 14.0f, 14.0f, 2.5f, 1.3f);
    const juce::Point<float> pips[] = { { 3.92f, 3.92f }, { 10.08f, 3.92f }, { 7.0f, 7.0f },
                                        { 3.92f, 10.08f }, { 10.08f, 10.08f } };
    for (auto pip : pips)
        dot (g, o + pip, 2.4f);
}

void drawArrow (juce::Graphics& g, juce::Point<float> o, bool undo)
{
    // Angles are in radians, clockwise from twelve o'clock. Undo runs backwards from 1.2 over the
    // top to -1.9, ending left of the centre; redo is its mirror image, and s flips the head's x
    // offsets to match.
    const auto from = undo ? 1.2f : -1.2f, to = undo ? -1.9f : 1.9f, s = undo ? 1.0f : -1.0f;
    const auto centre = o + juce::Point<float> (7.0f, 8.5f);
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, 5.5f, 5.0f, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The end of the arc, where the head is hung: for undo about 5.2 left of the centre and 1.6
    // below it. The radii must stay equal to those of the arc, or the head comes loose.
    const juce::Point<float> e (centre.x + 5.5f * std::sin (to), centre.y - 5.0f * std::cos (to));
    juce::Path head;
    head.addTriangle (e + juce::Point<float> (-3.2f * s, -2.6f), e + juce::Point<float> (1.2f * s, 1.4f),
                      e + juce::Point<float> (-3.4f * s, 2.4f));
    g.fillPath (head);
}

void drawClock (juce::Graphics& g, juce::Point<float> o, juce::Point<float> c)
{
    g.drawEllipse (o.x, o.y, 14.0f, 14.0f, 1.3f);
    g.drawLine ({ c, { c.x, o.y + 3.0f } }, 1.3f);
    g.drawLine ({ c, c + juce::Point<float> (3.5f, 1.5f) }, 1.3f);
}

void drawReset (juce::Graphics& g, juce::Point<float> o, juce::Point<float> c)
{
    g.drawEllipse (o.x + 2.0f, o.y + 2.0f, 10.0f, 10.0f, 1.3f);
    g.drawLine ({ c, c + juce::Point<float> (-2.701853f, 2.949575f) }, 1.4f);
    dot (g, c + juce::Point<float> (-4.998427f, 5.456714f), 2.2f);
}

void drawSocket (juce::Graphics& g, juce::Point<float> o, juce::Point<float> c)
{
    g.drawEllipse (o.x, o.y, 14.0f, 14.0f, 1.3f);
    const juce::Point<float> pins[] = { { 3.233986f, -2.354004f }, { 3.56483f, 1.814384f }, { 0.0f, 4.0f },
                                        { -3.56483f, 1.814384f }, { -3.233985f, -2.354005f } };
    for (auto pin : pins)
        dot (g, c + pin, 2.2f);
    g.fillRect (c.x - 1.3f, o.y + 0.6f, 2.6f, 2.0f);
}
} // namespace

IconKey::IconKey (int k, const juce::String& text)
    : juce::Button (text), kind (k)
{
    setTooltip (text);
}

void IconKey::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& p = currentPalette();
    const bool on = getToggleState();
    const auto w = (float) getWidth(), h = (float) getHeight();

    if (on || down)
    {
        g.setColour (p.p9.withAlpha ((juce::uint8) (p.displayHeading ? 0x24 : 0x33)));
        g.fillRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f),
                                p.displayHeading ? 3.0f : h / 2.0f);
    }

    // Disabled wins over on, and on over hover, so a disabled key that is toggled on keeps its
    // backing but shows a faint icon.
    g.setColour (! isEnabled() ? p.p7.withAlpha ((juce::uint8) 0x59) : on ? p.p9 : highlighted ? p.p8 : p.p7);
    const juce::Point<float> o ((w - 14.0f) / 2.0f, (h - 14.0f) / 2.0f);
    const auto c = o + juce::Point<float> (7.0f, 7.0f);
    switch (kind)
    {
        case 0: drawDie (g, o); break;
        case 1: drawArrow (g, o, true); break;
        case 2: drawArrow (g, o, false); break;
        case 3: drawClock (g, o, c); break;
        case 4: drawReset (g, o, c); break;
        case 5: drawSocket (g, o, c); break;
        default: break;
    }
}
} // namespace vesk::zanjara::ui
