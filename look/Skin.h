#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vesk::zanjara
{
/** The look in use; stored by the window as the integer settings key "skin". Any int is a
    value of it (a stored setting may hold any), so the type is fixed to int. */
enum Skin : int
{
    VESK = 0,
    ZANJARA = 1
};

/** One skin's twelve colours and whether its headings use the display face. */
struct Palette
{
    juce::Colour p0;   // window background
    juce::Colour p1;   // panel fill; what dim text is made legible against
    juce::Colour p2;   // outline of fields and panels
    juce::Colour p3;   // field, popup-menu and tooltip fill; text on a lit button; knob disc
    juce::Colour p4;   // button colour; base of a hot field
    juce::Colour p5;   // mid tone
    juce::Colour p6;   // text-editor outline, slider line, unlit rotary ticks
    juce::Colour p7;   // dim text, disabled marks
    juce::Colour p8;   // text; lit fills and thumbs
    juce::Colour p9;   // water accent
    juce::Colour p10;  // gold accent
    juce::Colour p11;  // REC
    bool displayHeading = false;

    /** Whether two palettes draw alike: what a picture drawn with one is compared by. */
    bool operator== (const Palette& o) const
    {
        return p0 == o.p0 && p1 == o.p1 && p2 == o.p2 && p3 == o.p3 && p4 == o.p4 && p5 == o.p5 && p6 == o.p6 && p7 == o.p7
               && p8 == o.p8 && p9 == o.p9 && p10 == o.p10 && p11 == o.p11 && displayHeading == o.displayHeading;
    }
};

/** The process-wide skin in use: ZANJARA until the window content sets it from the settings. */
Skin& currentSkin();

/** The ZANJARA palette for skin 1, the VESK palette for any other value. */
const Palette& getPalette (Skin skin);

/** The palette of the current skin; read it at every paint, never keep it. */
inline const Palette& currentPalette()
{
    return getPalette (currentSkin());
}
} // namespace vesk::zanjara
