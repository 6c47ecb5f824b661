/*
 * Paints controls and panels into small off-screen images and compares them with colours worked
 * out from the current palette. Tests that cover both skins open a SkinScope, read the palette,
 * paint, then rebuild each expected colour by laying translucent palette entries over one another.
 * Flat areas are checked pixel by pixel, text by the ink found in a rectangle, because the exact
 * pixels of a glyph are not known in advance. The last test paints nothing and checks tooltip
 * placement by arithmetic.
 */
#include "LookTestKit.h"

#include "look/Legible.h"

using namespace vesk;
using zanjara::LookAndFeel;

namespace
{
// The cast picks JUCE's 8-bit overload of withAlpha, where 255 is opaque; a plain int would fit
// the float overload as well. 256 would wrap round to 0.
juce::Colour a (juce::Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8) alpha);
}

juce::Colour over (juce::Colour below, juce::Colour above)
{
    return below.overlaidWith (above);
}
} // namespace

TEST (ControlDrawing, FieldAtRestAndHot)
{
    for (auto skin : test::bothSkins)
    {
        test::SkinScope scope (skin);
        const auto& p = zanjara::currentPalette();
        for (bool hot : { false, true })
        {
            auto image = test::canvas (60, 40, p.p0);
            juce::Graphics g (image);
            LookAndFeel::drawField (g, { 10.5f, 10.5f, 40.0f, 20.0f }, hot);
            EXPECT_TRUE (test::pixelIs (image, 30, 20, hot ? p.p4.brighter (0.06f) : p.p3)) << skin << hot;
            // The one-pixel outline lies on pixel row 10 and column 10, half over the fill.
            const auto fill = hot ? p.p4.brighter (0.06f) : p.p3;
            // Hot, the outline is translucent, so what lies beneath it counts. The fill starts at
            // 10.5 and covers half of pixel 10, which gives an even mix of canvas and fill; p8
            // then goes over that at 0x73, 115 of 255 or about 45%.
            const auto outline = hot ? over (p.p0.interpolatedWith (fill, 0.5f), a (p.p8, 0x73)) : p.p2;
            EXPECT_TRUE (test::pixelIs (image, 30, 10, outline, 3)) << skin << hot;
            EXPECT_TRUE (test::pixelIs (image, 10, 20, outline, 3)) << skin << hot;
            EXPECT_TRUE (test::pixelIs (image, 30, 5, p.p0)) << skin << hot;
        }
    }
}

TEST (ControlDrawing, TextButtonLookFollowsToggleNotPress)
{
    LookAndFeel look;
    juce::TextButton button ("PLAY");
    button.setLookAndFeel (&look);
    button.setBounds (0, 0, 80, 24);
    for (auto skin : test::bothSkins)
    {
        test::SkinScope scope (skin);
        const auto& p = zanjara::currentPalette();
        const juce::Rectangle<int> textArea (20, 4, 40, 16);

        // The end of the loop leaves the button lit and disabled, so both flags are set afresh for
        // each skin.
        button.setToggleState (false, juce::dontSendNotification);
        button.setEnabled (true);
        auto image = test::paintOver (button);
        EXPECT_TRUE (test::pixelIs (image, 4, 12, p.p3)) << skin;
        EXPECT_TRUE (test::pixelIs (image, 40, 0, p.p2, 3)) << skin;
        EXPECT_LE (test::channelDistance (test::inkIn (image, textArea, p.p3), legible::reach (p.p7, p.p1, 5.0f)), 8)
            << skin;

        // Lit: the fill and p3 text, pressed or not.
        button.setToggleState (true, juce::dontSendNotification);
        for (bool down : { false, true })
        {
            button.setState (down ? juce::Button::buttonDown : juce::Button::buttonNormal);
            image = test::paintOver (button);
            const auto lit = over (p.p0, a (p.p8, 0xd9));
            EXPECT_TRUE (test::pixelIs (image, 4, 12, lit)) << skin << down;
            EXPECT_LE (test::channelDistance (test::inkIn (image, textArea, lit), p.p3), 8) << skin << down;
        }
        button.setState (juce::Button::buttonNormal);

        // Disabled and lit: the lit fill with the disabled text colour.
        button.setEnabled (false);
        image = test::paintOver (button);
        // Dimming moves p7 35% of the way to p1, which can bring it too close to p1 to read. Only
        // then is it raised to a contrast of 3; otherwise the mix stays as it is.
        auto disabled = p.p7.interpolatedWith (p.p1, 0.35f);
        if (legible::contrast (disabled, p.p1) < 3.0f)
            disabled = legible::reach (disabled, p.p1, 3.0f);
        const auto lit = over (p.p0, a (p.p8, 0xd9));
        EXPECT_TRUE (test::pixelIs (image, 4, 12, lit)) << skin;
        EXPECT_LE (test::channelDistance (test::inkIn (image, textArea, lit), disabled), 8) << skin;
        EXPECT_GE (legible::contrast (disabled, p.p1), 3.0f);
    }
    // The button keeps a bare pointer to look and does not own it, so it is detached while both
    // exist.
    button.setLookAndFeel (nullptr);
}

TEST (ControlDrawing, LongButtonTextStaysOnOneLine)
{
    LookAndFeel look;
    juce::TextButton button ("A FAR TOO LONG NAME FOR THIS KEY");
    button.setLookAndFeel (&look);
    // At 40 pixels high the key has room for two lines of a 14-pixel font, 28 pixels, so wrapped
    // text would show up in the count of inked rows.
    button.setBounds (0, 0, 60, 40);
    const auto& p = zanjara::currentPalette();
    const auto image = test::paintOver (button);
    int inkedRows = 0;
    for (int y = 2; y < 38; ++y)
        if (test::channelDistance (test::inkIn (image, { 4, y, 52, 1 }, p.p3), p.p3) > 40)
            ++inkedRows;
    EXPECT_GT (inkedRows, 4);
    EXPECT_LE (inkedRows, 16); // one line of a 14-pixel font, never two
    button.setLookAndFeel (nullptr);
}

TEST (ControlDrawing, PanelTitlesAndBadges)
{
    struct Case { const char* title; bool badge; };
    // A badge needs a title whose first word is made only of digits. "42" alone is enough, "3A" is
    // not, and " X" begins with a space, so no digits come first.
    const Case cases[] = { { "01  THE INTERFACE", true }, { "MIDI IN", false }, { "42", true }, { " X", false },
                           { "3A B", false } };
    for (auto skin : test::bothSkins)
    {
        test::SkinScope scope (skin);
        const auto& p = zanjara::currentPalette();
        for (bool lit : { false, true })
            for (const auto& c : cases)
            {
                auto image = test::canvas (340, 60, p.p0);
                juce::Graphics g (image);
                LookAndFeel::drawPanel (g, { 10.0f, 10.0f, 320.0f, 40.0f }, c.title, lit);
                const auto panel = over (p.p0, a (p.p1, 0xdb));
                // Origin (22, 20): the badge's top row at its middle lies above any glyph.
                const auto badge = over (panel, lit ? a (p.p8, 0xd1) : a (p.p7, 0x99));
                EXPECT_TRUE (test::pixelIs (image, 32, 20, c.badge ? badge : panel, 3)) << c.title << skin << lit;
                EXPECT_TRUE (test::pixelIs (image, 40, 40, panel)) << c.title;
                EXPECT_TRUE (test::pixelIs (image, 10, 30, lit ? over (p.p0, p.p2) : over (p.p0, a (p.p2, 0x80)), 3))
                    << c.title << skin << lit;
            }

        // The badge's digits in p3; the text beside it starts 26 pixels in.
        auto image = test::canvas (340, 60, p.p0);
        juce::Graphics g (image);
        LookAndFeel::drawPanel (g, { 10.0f, 10.0f, 320.0f, 40.0f }, "01  THE INTERFACE", false);
        const auto panel = over (p.p0, a (p.p1, 0xdb));
        const auto badge = over (panel, a (p.p7, 0x99));
        EXPECT_LE (test::channelDistance (test::inkIn (image, { 24, 21, 16, 11 }, badge), p.p3), 12);
        // The text starts at 48, the title's origin 22 plus 26. The area begins there too, so that
        // no badge pixel is taken for ink.
        EXPECT_LE (test::channelDistance (test::inkIn (image, { 48, 18, 80, 16 }, panel), legible::reach (p.p7, p.p1, 5.0f)), 10);
        EXPECT_TRUE (test::pixelIs (image, 45, 26, panel, 3)); // the gap between badge and text
    }
}

// The sampled area leaves out 5 pixels on each side, where the outline lies. Inside it neither
// badge nor text may show, even when lit, so the ink found has to match the card's own colour.
TEST (ControlDrawing, EmptyPanelTitleDrawsOnlyTheCard)
{
    const auto& p = zanjara::currentPalette();
    auto image = test::canvas (100, 60, p.p0);
    juce::Graphics g (image);
    LookAndFeel::drawPanel (g, { 0.0f, 0.0f, 100.0f, 60.0f }, {}, true);
    const auto panel = over (p.p0, a (p.p1, 0xdb));
    EXPECT_LE (test::channelDistance (test::inkIn (image, { 5, 5, 90, 50 }, panel), panel), 1);
}

TEST (ControlDrawing, ComboBoxArrowDimsInADisabledParent)
{
    LookAndFeel look;
    juce::Component parent;
    juce::ComboBox box;
    parent.setLookAndFeel (&look);
    parent.setBounds (0, 0, 120, 24);
    box.setBounds (0, 0, 120, 24);
    parent.addAndMakeVisible (box);
    for (auto skin : test::bothSkins)
    {
        test::SkinScope scope (skin);
        const auto& p = zanjara::currentPalette();
        for (bool enabled : { true, false })
        {
            // Only the parent's flag changes. In JUCE isEnabled() is false under a disabled
            // parent, so the arrow has to follow that and not just the box's own flag.
            parent.setEnabled (enabled);
            const auto image = test::paintOver (box);
            // The arrow's centre: (right edge 119.5 - 9, 12.5 - 0.5), inside the field fill p3.
            const auto arrow = over (p.p3, enabled ? a (p.p8, 0x99) : a (p.p7, 0x66));
            EXPECT_TRUE (test::pixelIs (image, 110, 11, arrow, 4)) << skin << enabled;
            EXPECT_TRUE (test::pixelIs (image, 100, 12, p.p3)) << skin << enabled;
        }
    }
    parent.setLookAndFeel (nullptr);
}

TEST (ControlDrawing, PopupMenuAndTooltipSurfaces)
{
    LookAndFeel look;
    for (auto skin : test::bothSkins)
    {
        test::SkinScope scope (skin);
        const auto& p = zanjara::currentPalette();
        auto menu = test::canvas (100, 60, p.p0);
        {
            juce::Graphics g (menu);
            look.drawPopupMenuBackground (g, 100, 60);
        }
        EXPECT_TRUE (test::pixelIs (menu, 50, 30, p.p3));
        EXPECT_TRUE (test::pixelIs (menu, 50, 0, over (p.p3, a (p.p8, 0x4c)), 3));

        auto tip = test::canvas (200, 60, p.p0);
        {
            juce::Graphics g (tip);
            look.drawTooltip (g, "UNDO (ctrl-Z)", 200, 60);
        }
        const auto edge = over (p.p3, a (p.p8, 0x66));
        EXPECT_TRUE (test::pixelIs (tip, 1, 30, edge, 3));
        EXPECT_TRUE (test::pixelIs (tip, 100, 0, edge, 3));
        EXPECT_TRUE (test::pixelIs (tip, 5, 30, p.p3));
        // The text area is the tooltip less 11 pixels at each side and 8 above and below: 200 - 22
        // = 178 and 60 - 16 = 44. The placement test below adds the same 22 and 16 to the layout's
        // size.
        EXPECT_LE (test::channelDistance (test::inkIn (tip, { 11, 8, 178, 44 }, p.p3), p.p8), 10);
    }
    EXPECT_EQ (look.getPopupMenuBorderSize(), 4);
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 15.0f);
}

TEST (ControlDrawing, TooltipOpensAwayFromTheNearerEdges)
{
    LookAndFeel look;
    const juce::String text ("RESET: choose what goes back to the start, part by part. UNDO takes it back");
    const auto layout = LookAndFeel::tooltipLayout (text, 300.0f);
    const auto w = (int) std::ceil (layout.getWidth()) + 22, h = (int) std::ceil (layout.getHeight()) + 16;
    const juce::Rectangle<int> area (0, 0, 1180, 720);

    // In the left and upper half the tooltip opens 16 right of the pointer and 20 below it. In the
    // other half it ends 12 left of the pointer and 8 above, so its own width and height come off
    // too.
    EXPECT_EQ (look.getTooltipBounds (text, { 100, 100 }, area), juce::Rectangle<int> (116, 120, w, h));
    EXPECT_EQ (look.getTooltipBounds (text, { 1000, 600 }, area), juce::Rectangle<int> (1000 - w - 12, 600 - h - 8, w, h));
    // The exact middle still counts as the left and upper half.
    EXPECT_EQ (look.getTooltipBounds (text, { 590, 360 }, area).getTopLeft(), juce::Point<int> (606, 380));

    // Wider than the area: as wide as the area.
    const juce::Rectangle<int> narrow (0, 0, 120, 400);
    // Placed by the pointer it would start at 10 + 16 = 26, so it has to move back to 0 for its
    // 120 pixels to fit.
    const auto squeezed = look.getTooltipBounds (text, { 10, 10 }, narrow);
    EXPECT_EQ (squeezed.getX(), 0);
    EXPECT_EQ (squeezed.getWidth(), 120);
    EXPECT_LE (w, 322);
}
