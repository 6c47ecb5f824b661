#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::zanjara::ui
{
/** How high a meter of that height is filled at that level (the part above 0 dB included). */
float meterFill (float level, float height);

/** One vertical meter over r: -60 dB at the bottom to +6 dB at the top, with its 0 dB tick. */
void meterBar (juce::Graphics& g, juce::Rectangle<float> r, float level);

/** A linear gain as the strips read it: "-INF dB", "-6.0 dB", "0.0 dB", "+1.9 dB". */
juce::String levelReadout (double level);

/** A strip's readout text, made again only when its level changed: the strips repaint many
    times a second, their faders seldom move. */
class Readout
{
public:
    const juce::String& of (double level);
    /** Whether the text was last made for this level. */
    bool shows (double level) const { return level == madeFor; }

private:
    double madeFor = -1.0;   // no level reads below 0
    juce::String text;
};

/** The fader of a strip or of the master: 0 to 1.25, with 0.35 at the middle of the travel. */
void makeLevelFader (juce::Slider& fader);

/** The meters decay by this much per 33 ms tick when no new peak comes. */
constexpr float kMeterDecay = 0.85f;

/** A meter moved from `before` to `after` draws differently: less than a quarter pixel is no change. */
bool meterMoved (float before, float after, float height);
} // namespace vesk::zanjara::ui
