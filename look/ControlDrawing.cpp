/*
 * Paints the buttons, fields, lamps, panels, menus, combo boxes and tooltips in colours taken from
 * currentPalette at each call, so a changed palette shows at the next repaint. Buttons that are
 * off and combo boxes share drawField, and a button's background and text both ask shownOn, which
 * keeps the text readable on its fill. Tooltips are measured in one call and painted in another,
 * both through tooltipLayout, so the margins in the two must agree.
 */
#include "Legible.h"
#include "LookAndFeel.h"

namespace vesk::zanjara
{
namespace
{
// Inset by half a pixel so that a stroke one unit wide covers whole pixels instead of straddling
// two: a width of 100 gives edges at 0.5 and 99.5. A box smaller than one unit gets size zero, not
// a negative one.
juce::Rectangle<float> outlineBox (float width, float height)
{
    return { 0.5f, 0.5f, juce::jmax (width - 1.0f, 0.0f), juce::jmax (height - 1.0f, 0.0f) };
}

// The test for empty is needed because containsOnly is true of an empty string.
bool onlyDigits (const juce::String& s)
{
    return s.isNotEmpty() && s.containsOnly ("0123456789");
}
} // namespace

bool LookAndFeel::shownOn (const juce::Button& button)
{
    return button.getToggleState();
}

void LookAndFeel::drawField (juce::Graphics& g, juce::Rectangle<float> r, bool hot)
{
    const auto& p = currentPalette();
    g.setColour (hot ? p.p4.brighter (0.06f) : p.p3);
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (hot ? p.p8.withAlpha ((juce::uint8) 0x73) : p.p2);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
}

// The fill tells on from off and the rim tells hover, independently, so a lamp that is on still
// shows the mouse.
void LookAndFeel::drawLamp (juce::Graphics& g, juce::Rectangle<float> r, bool on, bool hot)
{
    const auto& p = currentPalette();
    g.setColour (on ? p.p9 : p.p3);
    g.fillEllipse (r);
    g.setColour (hot ? p.p8 : p.p2);
    g.drawEllipse (r, 1.0f);
}

// A title that starts with a number and a blank is split: "3 Filter" gives a badge 3 and the text
// Filter, and "12" a badge alone. "Filter 3" and "3rd" stay whole, as their first word is not all
// digits. An empty title leaves just the frame.
void LookAndFeel::drawPanel (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title, bool lit)
{
    const auto& p = currentPalette();
    g.setColour (p.p1.withAlpha ((juce::uint8) 0xdb));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (lit ? p.p2 : p.p2.withAlpha ((juce::uint8) 0x80));
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (area.getWidth() - 1.0f, 0.0f),
                            juce::jmax (area.getHeight() - 1.0f, 0.0f), 4.0f, 1.0f);
    if (title.isEmpty())
        return;

    const auto space = title.indexOfChar (' ');
    auto number = space < 0 ? title : title.substring (0, space);
    auto text = space < 0 ? juce::String() : title.substring (space + 1).trim();
    if (! onlyDigits (number))
    {
        number = {};
        text = title;
    }

    const juce::Point<float> o (area.getX() + 12.0f, area.getY() + 10.0f);
    auto textX = o.x;
    if (number.isNotEmpty())
    {
        const juce::Rectangle<float> badge (o.x, o.y, 20.0f, 13.0f);
        g.setColour (lit ? p.p8.withAlpha ((juce::uint8) 0xd1) : p.p7.withAlpha ((juce::uint8) 0x99));
        g.fillRoundedRectangle (badge, 2.0f);
        g.setColour (p.p3);
        g.setFont (data (10.0f));
        g.drawText (number, badge, juce::Justification::centred, false);
        // The badge's width of 20 and a gap of 6; without a badge the text starts at the margin
        // itself.
        textX = o.x + 26.0f;
    }
    g.setColour (lit ? p.p8.withAlpha ((juce::uint8) 0xd9) : legible::reach (p.p7, p.p1, 5.0f));
    g.setFont (heading (10.5f));
    // Starts one unit above the badge and is two units taller, so both are centred on the same
    // line. Text longer than 300 units ends in an ellipsis.
    g.drawText (text, juce::Rectangle<float> (textX, o.y - 1.0f, 300.0f, 15.0f), juce::Justification::centredLeft, true);
}

// The on state wins over hover, so a button that is on looks the same under the mouse. The colour
// JUCE passes in and the pressed state are ignored.
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool)
{
    const auto r = outlineBox ((float) button.getWidth(), (float) button.getHeight());
    if (shownOn (button))
    {
        g.setColour (currentPalette().p8.withAlpha ((juce::uint8) 0xd9));
        g.fillRoundedRectangle (r, 3.0f);
        return;
    }
    drawField (g, r, highlighted);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const auto& p = currentPalette();
    auto colour = shownOn (button) ? p.p3 : highlighted ? p.p8 : legible::reach (p.p7, p.p1, 5.0f);
    // Comes after the choice above, so being disabled overrides both on and hover. The colour is
    // made opaque and moved 35% towards p1, then corrected if that leaves its contrast with p1
    // below 3.
    if (! button.isEnabled())
    {
        colour = p.p7.withAlpha ((juce::uint8) 0xff).interpolatedWith (p.p1, 0.35f);
        if (legible::contrast (colour, p.p1) < 3.0f)
            colour = legible::reach (colour, p.p1, 3.0f);
    }
    g.setColour (colour);
    g.setFont (font (12.0f));
    // Kept to one line, squeezed to no less than 75% of its width before it is cut short.
    g.drawFittedText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(),
                      juce::Justification::centred, 1, 0.75f);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto& p = currentPalette();
    g.fillAll (p.p3);
    g.setColour (p.p8.withAlpha ((juce::uint8) 0x4c));
    g.drawRect (0, 0, width, height, 1);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return font (15.0f);
}

int LookAndFeel::getPopupMenuBorderSize()
{
    return 4;
}

// The arrow is placed from the right edge of the box; the button rectangle JUCE passes in is not
// used.
void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto& p = currentPalette();
    const auto r = outlineBox ((float) width, (float) height);
    // True counts child components as well: the label covers most of the box, and hover would
    // otherwise drop out over the text.
    drawField (g, r, box.isMouseOver (true));

    const auto cx = r.getRight() - 9.0f, cy = r.getCentreY();
    juce::Path arrow;
    arrow.addTriangle (cx - 3.0f, cy - 1.5f, cx + 3.0f, cy - 1.5f, cx, cy + 2.0f);
    g.setColour (box.isEnabled() ? p.p8.withAlpha ((juce::uint8) 0x99) : p.p7.withAlpha ((juce::uint8) 0x66));
    g.fillPath (arrow);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return font (12.5f);
}

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Starts 4 units in and stops 12 short of the right edge, which leaves that end to the arrow.
    label.setBounds (4, 0, box.getWidth() - 16, box.getHeight());
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, currentPalette().p8);
    label.setJustificationType (juce::Justification::centredLeft);
}

juce::TextLayout LookAndFeel::tooltipLayout (const juce::String& text, float width)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::topLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, font (13.5f), currentPalette().p8);
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, width);
    return layout;
}

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& text, juce::Point<int> mousePos,
                                                    juce::Rectangle<int> area)
{
    const auto layout = tooltipLayout (text, 300.0f);
    // The 22 and 16 are the margins drawTooltip leaves, 11 at each side and 8 above and below.
    // Rounding up gives it at least the measured width, so the text has no need to wrap
    // differently.
    const auto w = (int) std::ceil (layout.getWidth()) + 22;
    const auto h = (int) std::ceil (layout.getHeight()) + 16;
    // Opens towards the middle of the area: with an area from 0 to 1920 and a tooltip 200 wide, a
    // mouse at 1000 puts it at 788, to the left, and a mouse at 100 puts it at 116.
    const auto x = mousePos.x > area.getX() + area.getWidth() / 2 ? mousePos.x - w - 12 : mousePos.x + 16;
    const auto y = mousePos.y > area.getY() + area.getHeight() / 2 ? mousePos.y - h - 8 : mousePos.y + 20;
    // A tooltip that would still stick out is pushed back inside.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (area);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto& p = currentPalette();
    g.fillAll (p.p3);
    g.setColour (p.p8.withAlpha ((juce::uint8) 0x66));
    g.drawRect (0, 0, width, height, 1);
    // The bar at the left edge is 3 wide, and the text, starting at 11, stays clear of it.
    g.fillRect (0, 0, 3, height);
    tooltipLayout (text, (float) (width - 22))
        .draw (g, { 11.0f, 8.0f, (float) juce::jmax (width - 22, 0), (float) juce::jmax (height - 16, 0) });
}
} // namespace vesk::zanjara
