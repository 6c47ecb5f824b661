/*
 * Drives the keys with simulated mouse events and paints them into images. Learnable wraps a JUCE
 * control: a popup click or drag has to end in onLearn and never reach the control, while a plain
 * one works as usual. Each of those tests therefore repeats its gesture without the popup
 * modifiers, to show that the events do arrive. The IconKey and SkinKey tests compare painted
 * pixels with the palette.
 */
#include "LookTestKit.h"
#include "support/Gui.h"

#include "look/IconKey.h"
#include "look/Learnable.h"
#include "look/SkinKey.h"

using namespace vesk;
using zanjara::ui::Learnable;

namespace
{
const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);
// A left click with ctrl held has to count as a popup click just like the right button, so the
// Learnable tests run with both.
const juce::ModifierKeys ctrlLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);

juce::Colour a (juce::Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8) alpha);
}
} // namespace

TEST (Learnable, PopupClickLearnsAndNeverClicksTheButton)
{
    for (auto mods : { rightButton, ctrlLeft })
    {
        Learnable<juce::TextButton> button ("PLAY");
        button.setBounds (0, 0, 80, 24);
        button.setVisible (true);
        // With toggling on, a click that slipped through would change the toggle state as well as
        // the counter.
        button.setClickingTogglesState (true);
        int clicks = 0, learns = 0;
        button.onClick = [&] { ++clicks; };
        button.onLearn = [&] { ++learns; };

        const juce::Point<float> at (40.0f, 12.0f);
        test::click (button, at, mods);
        EXPECT_EQ (learns, 1);
        EXPECT_EQ (clicks, 0);
        EXPECT_FALSE (button.getToggleState());

        // Without onLearn a popup click does nothing at all.
        button.onLearn = nullptr;
        test::click (button, at, mods);
        EXPECT_EQ (clicks, 0);

        // The same events without the popup modifiers click it: the events reach the button.
        test::click (button, at);
        EXPECT_EQ (clicks, 1);
        EXPECT_TRUE (button.getToggleState());
    }
}

TEST (Learnable, PopupDragNeverMovesTheSlider)
{
    for (auto mods : { rightButton, ctrlLeft })
    {
        Learnable<juce::Slider> slider;
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0.0, 1.0);
        slider.setValue (0.5, juce::dontSendNotification);
        slider.setBounds (0, 0, 200, 20);
        slider.setVisible (true);
        int learns = 0;
        slider.onLearn = [&] { ++learns; };

        const juce::Point<float> from (100.0f, 10.0f);
        // The drag ends at x 20, far from its start at 100, so a slider that followed it would not
        // be left at 0.5. Several moves still make one learn, not one for each move.
        test::drag (slider, from, { { 140.0f, 10.0f }, { 180.0f, 10.0f }, { 20.0f, 10.0f } }, mods);
        EXPECT_EQ (learns, 1);
        EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);

        test::drag (slider, from, { { 180.0f, 10.0f } });
        // x 180 of 200 is about 0.9 of the track. The looser bound of 0.7 leaves room for the
        // margin the slider keeps for its thumb.
        EXPECT_GT (slider.getValue(), 0.7);
        EXPECT_EQ (learns, 1);
    }
}

TEST (IconKey, NameTooltipAndBackdrop)
{
    zanjara::ui::IconKey key (0, "RANDOM: roll the rig");
    EXPECT_EQ (key.getName(), "RANDOM: roll the rig");
    EXPECT_EQ (key.getTooltip(), "RANDOM: roll the rig");
    EXPECT_EQ (key.kind, 0);
    key.setBounds (0, 0, 60, 28);

    for (auto skin : test::bothSkins)
    {
        test::SkinScope scope (skin);
        const auto& p = zanjara::currentPalette();
        // displayHeading is true for ZANJARA alone and so tells the skins apart: the backdrop is
        // p9 at 0x24, about 14%, there and at 0x33, 20%, in VESK.
        const auto backdrop = p.p0.overlaidWith (a (p.p9, p.displayHeading ? 0x24 : 0x33));
        // Die's middle pip at (30, 14).
        const juce::Rectangle<int> pip (29, 13, 2, 2);

        key.setToggleState (false, juce::dontSendNotification);
        // The previous skin's round ended with the key disabled, which would dim the icon here.
        key.setEnabled (true);
        auto image = test::paintOver (key);
        EXPECT_TRUE (test::pixelIs (image, 10, 14, p.p0)) << skin;
        EXPECT_LE (test::channelDistance (test::inkIn (image, pip, p.p0), p.p7), 8) << skin;

        key.setToggleState (true, juce::dontSendNotification);
        image = test::paintOver (key);
        EXPECT_TRUE (test::pixelIs (image, 10, 14, backdrop)) << skin;
        EXPECT_LE (test::channelDistance (test::inkIn (image, pip, backdrop), p.p9), 8) << skin;
        // A pill in VESK (corner (3, 3) left out), corner radius 3 in ZANJARA.
        EXPECT_TRUE (test::pixelIs (image, 3, 3, p.displayHeading ? backdrop : p.p0, 3)) << skin;

        // On and disabled: the backdrop stays, the icon dims.
        key.setEnabled (false);
        image = test::paintOver (key);
        EXPECT_TRUE (test::pixelIs (image, 10, 14, backdrop)) << skin;
        EXPECT_LE (test::channelDistance (test::inkIn (image, pip, backdrop), backdrop.overlaidWith (a (p.p7, 0x59))), 6)
            << skin;
    }
}

TEST (IconKey, EveryKindDrawsInsideItsBox)
{
    const auto& p = zanjara::currentPalette();
    for (int kind = 0; kind < 6; ++kind)
    {
        zanjara::ui::IconKey key (kind, "KEY");
        key.setBounds (0, 0, 28, 28);
        const auto image = test::paintOver (key);
        // The icon box is (7, 7, 14, 14); nothing is drawn outside it but antialiasing.
        EXPECT_GT (test::channelDistance (test::inkIn (image, { 7, 7, 14, 14 }, p.p0), p.p0), 40) << kind;
        // The strips cover rows 0 to 4 and 23 to 27. The box covers 7 to 20, so two rows on either
        // side stay unchecked and leave room for antialiasing.
        EXPECT_LT (test::channelDistance (test::inkIn (image, { 0, 0, 28, 5 }, p.p0), p.p0), 4) << kind;
        EXPECT_LT (test::channelDistance (test::inkIn (image, { 0, 23, 28, 5 }, p.p0), p.p0), 4) << kind;
    }
}

TEST (SkinKey, RightHalfFilled)
{
    zanjara::SkinKey key;
    EXPECT_EQ (key.getName(), "skin");
    key.setBounds (0, 0, 28, 28);
    for (auto skin : test::bothSkins)
    {
        test::SkinScope scope (skin);
        const auto& p = zanjara::currentPalette();
        for (bool over : { false, true })
        {
            // Sets the hover state directly, so no mouse event is needed. Hovering changes the
            // filled half from p7 to p8, and the left half still shows the canvas.
            key.setState (over ? juce::Button::buttonOver : juce::Button::buttonNormal);
            const auto image = test::paintOver (key);
            EXPECT_TRUE (test::pixelIs (image, 17, 14, over ? p.p8 : p.p7, 3)) << skin << over;   // right half
            EXPECT_TRUE (test::pixelIs (image, 11, 14, p.p0)) << skin << over;                    // left half, inside
        }
        key.setState (juce::Button::buttonNormal);
    }
}
