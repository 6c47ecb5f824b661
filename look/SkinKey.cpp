/*
 * Draws a 14 by 14 ring in the middle of the key and fills half of it, in a palette colour that is
 * lighter on hover.
 */
#include "SkinKey.h"

#include "Skin.h"

namespace vesk::zanjara
{
SkinKey::SkinKey (const juce::String& name)
    : juce::Button (name)
{
}

void SkinKey::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto& p = currentPalette();
    const juce::Rectangle<float> box (((float) getWidth() - 14.0f) / 2.0f, ((float) getHeight() - 14.0f) / 2.0f,
                                      14.0f, 14.0f);
    g.setColour (highlighted ? p.p8 : p.p7);
    g.drawEllipse (box, 1.3f);
    juce::Path half;
    // Angles run clockwise from the top, so 0 to pi fills the right half.
    half.addPieSegment (box, 0.0f, juce::MathConstants<float>::pi, 0.0f);
    g.fillPath (half);
}
} // namespace vesk::zanjara
