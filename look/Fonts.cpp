/*
 * Builds the text, figure and heading fonts and holds each to a minimum height; headings follow
 * the current skin and fall back on the text font.
 */
#include "LookAndFeel.h"

#include <BinaryData.h>

namespace vesk::zanjara
{
juce::Font LookAndFeel::font (float size)
{
    juce::Font f (juce::jmax (size, 14.0f), juce::Font::plain);
    f.setExtraKerningFactor (0.06f);
    return f;
}

juce::Font LookAndFeel::data (float size)
{
    juce::Font f (juce::Font::getDefaultMonospacedFontName(), "Regular", juce::jmax (size, 10.0f));
    f.setExtraKerningFactor (0.04f);
    return f;
}

juce::Font LookAndFeel::heading (float size)
{
    // Without display headings a size below 16 is multiplied by 1.3, so 12 gives 15.6, while 16
    // stays 16.
    if (! currentPalette().displayHeading)
        return font (size < 16.0f ? 1.3f * size : size);

    // Made on first use and kept for the life of the process.
    static const juce::Typeface::Ptr syncopate =
        juce::Typeface::createSystemTypefaceFor (BinaryData::SyncopateBold_ttf,
                                                 (size_t) BinaryData::SyncopateBold_ttfSize);
    if (syncopate == nullptr)
        return font (size);
    juce::Font f (syncopate);
    // 0.72 * 20 gives 14.4, but a request for 10 would give 7.2 and is raised to the floor.
    f.setHeight (juce::jmax (0.72f * size, 8.658009f));
    f.setExtraKerningFactor (0.2f);
    return f;
}
} // namespace vesk::zanjara
