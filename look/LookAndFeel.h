#pragma once

#include "Skin.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::zanjara
{
/** The program's look: colours from the current skin's palette, read at every paint. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& colour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    int getPopupMenuBorderSize() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool down,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> mousePos,
                                           juce::Rectangle<int> area) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** The window's renderer (WindowRenderer): JUCE's own, which also copies opaque pictures. */
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext (const juce::Image&, juce::Point<int> origin,
                                                                          const juce::RectangleList<int>& clip) override;

    /** Sets the JUCE colour ids from the current skin's palette. */
    void applyColours();

    /** Text: the default typeface (Saira once installed), height never below 14. */
    static juce::Font font (float size);
    /** Figures: the default monospaced typeface, height never below 10. */
    static juce::Font data (float size);
    /** Headings: Syncopate in a skin with display headings, else Saira a size up. */
    static juce::Font heading (float size);

    /** An input-like field; also a button at rest. */
    static void drawField (juce::Graphics&, juce::Rectangle<float> r, bool hot);
    /** An ON / OFF lamp, lit with the water's colour. */
    static void drawLamp (juce::Graphics&, juce::Rectangle<float> r, bool on, bool hot);
    /** A card; a title "NN TEXT" gets the number as a badge. */
    static void drawPanel (juce::Graphics&, juce::Rectangle<float> area, const juce::String& title, bool lit);
    /** Whether a button shows as lit: its toggle state. */
    static bool shownOn (const juce::Button&);
    static juce::TextLayout tooltipLayout (const juce::String& text, float width);

    juce::Typeface::Ptr sairaTypeface;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};

/** Makes the look Desktop's default and drops the typefaces JUCE cached before, so
    default fonts resolve to Saira from now on. */
void installAsDefault (LookAndFeel&);
/** Takes the look off the Desktop again; call before it is destroyed. */
void removeAsDefault (LookAndFeel&);
} // namespace vesk::zanjara
