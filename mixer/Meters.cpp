/*
 * Turns linear levels into meter heights, bars and dB text, and sets up the level faders.
 * meterFill holds the one dB scale: meterBar draws with it and meterMoved compares with it, so a
 * skipped repaint matches what would be drawn.
 */
#include "Meters.h"
#include "look/Skin.h"
#include <cmath>

namespace vesk::zanjara::ui
{
float meterFill (float level, float height)
{
    // Zero has no logarithm, so it takes the -60 dB floor. Level 0.5 is about -6 dB, which fills
    // 54 of 66 px.
    const float dB = level > 0.0f ? juce::jmax (20.0f * std::log10 (level), -60.0f) : -60.0f;
    return height * juce::jlimit (0.0f, 66.0f, dB + 60.0f) / 66.0f;
}

bool meterMoved (float before, float after, float height)
{
    return std::abs (meterFill (after, height) - meterFill (before, height)) >= 0.25f;
}

void meterBar (juce::Graphics& g, juce::Rectangle<float> r, float level)
{
    const auto& p = currentPalette();
    g.setColour (p.p3);
    g.fillRect (r);

    const float h = r.getHeight();
    const float zeroHeight = h * 60.0f / 66.0f;
    const float fillHeight = meterFill (level, h);
    const float bottom = r.getBottom();

    g.setColour (p.p9);
    const float low = juce::jmin (fillHeight, zeroHeight);
    g.fillRect (r.getX(), bottom - low, r.getWidth(), low);
    if (fillHeight > zeroHeight)
    {
        g.setColour (p.p11);
        g.fillRect (r.getX(), bottom - fillHeight, r.getWidth(), fillHeight - zeroHeight);
    }

    g.setColour (p.p2);
    // The tick sticks out 2 px on both sides; MixerView grows a strip's meter repaint area by the
    // same 2 px.
    g.fillRect (r.getX() - 2.0f, (float) (int) (bottom - zeroHeight), r.getWidth() + 4.0f, 1.0f);
}

juce::String levelReadout (double level)
{
    if (! (level > 0.0001))
        return "-INF dB";
    // The plus sign waits for 0.05 dB, so a gain that rounds to zero reads "0.0 dB".
    const double dB = juce::jmax (20.0 * std::log10 (level), -100.0);
    return juce::String (dB > 0.05 ? "+" : "") + juce::String (dB, 1) + " dB";
}

const juce::String& Readout::of (double level)
{
    if (! shows (level))
    {
        madeFor = level;
        text = levelReadout (level);
    }
    return text;
}

void makeLevelFader (juce::Slider& fader)
{
    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.setRange (0.0, 1.25, 0.001);
    // Solves (0.35 / 1.25) ^ skew = 0.5, about 0.54; gain 1.0 then sits near 89% of the travel.
    fader.setSkewFactor (std::log (0.5) / std::log (0.35 / 1.25));
    fader.setDoubleClickReturnValue (true, 1.0);
}
} // namespace vesk::zanjara::ui
