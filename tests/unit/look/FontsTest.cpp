/*
 * Checks the palette, font and colour choices that depend on the skin. Palettes and font heights
 * are compared with fixed values, and typefaces by the name they resolve to. Fonts resolve through
 * JUCE's default look and its typeface cache, both shared by the whole process, so the order of
 * clearing, installing and removing matters in the typeface test.
 */
#include "LookTestKit.h"

#include <BinaryData.h>

using namespace vesk;
using zanjara::LookAndFeel;

namespace
{
juce::String faceOf (const juce::Font& f)
{
    auto face = f.getTypefacePtr();
    return face == nullptr ? juce::String() : face->getName();
}

// Reads the name out of the font data, so the tests compare faces without relying on a spelling. A
// font that fails to load gives an empty name, which the ASSERTs on the two names catch.
juce::String embeddedName (const char* data, int size)
{
    auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    return face == nullptr ? juce::String() : face->getName();
}
} // namespace

TEST (Skins, OnlyOneSelectsZanjara)
{
    EXPECT_TRUE (zanjara::getPalette (zanjara::ZANJARA).displayHeading);
    EXPECT_EQ (zanjara::getPalette (zanjara::ZANJARA).p0, juce::Colour (0xff0b100f));
    for (int value : { 0, 2, -1, 7 })
    {
        const auto& p = zanjara::getPalette (static_cast<zanjara::Skin> (value));
        EXPECT_FALSE (p.displayHeading) << value;
        EXPECT_EQ (p.p0, juce::Colour (0xff1a1917)) << value;
    }
}

TEST (Fonts, HeightsAndFloors)
{
    // In these rows font() is the size but at least 14, data() the size but at least 10. A ZANJARA
    // heading is 0.72 of the size above a floor: 12.5 gives 9, while 10.5 would give 7.56 and gets
    // the floor. A VESK heading is 1.3 times the size, held between 14 and 20: 12.5 gives 16.25,
    // and 20 would give 26.
    struct Case { float size; float font, data, zanjaraHeading, veskHeading; };
    const Case cases[] = {
        { 8.0f, 14.0f, 10.0f, 8.658009f, 14.0f },
        { 10.0f, 14.0f, 10.0f, 8.658009f, 14.0f },
        { 10.5f, 14.0f, 10.5f, 8.658009f, 14.0f },
        { 12.5f, 14.0f, 12.5f, 9.0f, 16.25f },
        { 14.0f, 14.0f, 14.0f, 10.08f, 18.2f },
        { 15.0f, 15.0f, 15.0f, 10.8f, 19.5f },
        { 20.0f, 20.0f, 20.0f, 14.4f, 20.0f },
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (LookAndFeel::font (c.size).getHeight(), c.font) << c.size;
        EXPECT_FLOAT_EQ (LookAndFeel::data (c.size).getHeight(), c.data) << c.size;
        {
            test::SkinScope skin (zanjara::ZANJARA);
            EXPECT_NEAR (LookAndFeel::heading (c.size).getHeight(), c.zanjaraHeading, 1e-4f) << c.size;
        }
        test::SkinScope skin (zanjara::VESK);
        EXPECT_FLOAT_EQ (LookAndFeel::heading (c.size).getHeight(), c.veskHeading) << c.size;
    }
    EXPECT_FLOAT_EQ (LookAndFeel::font (12.0f).getExtraKerningFactor(), 0.06f);
    EXPECT_FLOAT_EQ (LookAndFeel::data (12.0f).getExtraKerningFactor(), 0.04f);
    EXPECT_EQ (LookAndFeel::data (12.0f).getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    test::SkinScope skin (zanjara::ZANJARA);
    EXPECT_FLOAT_EQ (LookAndFeel::heading (12.0f).getExtraKerningFactor(), 0.2f);
}

TEST (Fonts, ResolveToTheEmbeddedFacesOnceInstalled)
{
    const auto saira = embeddedName (BinaryData::SairaCondensedSemiBold_ttf, BinaryData::SairaCondensedSemiBold_ttfSize);
    const auto syncopate = embeddedName (BinaryData::SyncopateBold_ttf, BinaryData::SyncopateBold_ttfSize);
    ASSERT_TRUE (saira.containsIgnoreCase ("Saira")) << saira;
    ASSERT_TRUE (syncopate.containsIgnoreCase ("Syncopate")) << syncopate;

    LookAndFeel look;
    ASSERT_NE (look.sairaTypeface, nullptr);
    // Drops faces resolved earlier in the process, so that the next lookup is a fresh one.
    juce::Typeface::clearTypefaceCache();
    // A font resolved between the look's construction and its installation fills JUCE's cache
    // with the system face; installing must not leave that behind.
    EXPECT_NE (faceOf (LookAndFeel::font (14.0f)), saira);
    zanjara::installAsDefault (look);
    EXPECT_EQ (faceOf (LookAndFeel::font (14.0f)), saira);
    EXPECT_EQ (faceOf (juce::Font (17.0f)), saira);
    {
        test::SkinScope skin (zanjara::VESK);
        EXPECT_EQ (faceOf (LookAndFeel::heading (10.5f)), saira);
    }
    {
        test::SkinScope skin (zanjara::ZANJARA);
        EXPECT_EQ (faceOf (LookAndFeel::heading (10.5f)), syncopate);
    }
    // Has to come before look is destroyed at the end of the test, as the default look is only
    // pointed to.
    zanjara::removeAsDefault (look);
    EXPECT_NE (faceOf (juce::Font (17.0f)), saira);
}

TEST (Skins, ColourIdsFollowTheSkinAtEachApply)
{
    test::SkinScope start (zanjara::ZANJARA);
    LookAndFeel look;
    for (auto skin : test::bothSkins)
    {
        // One look lives through both skins, so the new palette can reach its colour ids only
        // through applyColours(), not through a new construction.
        zanjara::currentSkin() = skin;
        look.applyColours();
        const auto& p = zanjara::getPalette (skin);
        EXPECT_EQ (look.findColour (juce::ResizableWindow::backgroundColourId), p.p0);
        EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId), p.p8.withAlpha ((juce::uint8) 0xd9));
        EXPECT_EQ (look.findColour (juce::PopupMenu::headerTextColourId), p.p7);
        EXPECT_EQ (look.findColour (juce::AlertWindow::backgroundColourId), p.p1);
        EXPECT_EQ (look.findColour (juce::TextEditor::outlineColourId), p.p6);
        EXPECT_EQ (look.findColour (juce::TextButton::buttonColourId), p.p4);
        EXPECT_EQ (look.findColour (juce::BubbleComponent::outlineColourId), p.p2);
    }
}
