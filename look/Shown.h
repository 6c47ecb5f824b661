#pragma once

#include <juce_core/juce_core.h>
#include <cmath>

namespace vesk::zanjara::ui
{
/** A rig value as a control shows it. A rig file may hold anything: what is not a finite number
    ("nan", "inf") shows as the default, and the control's own range bounds the rest. A slider given
    NaN never settles (its value and its Value update each other for ever). */
inline double shown (const juce::var& value, double fallback)
{
    const auto v = (double) value;
    return std::isfinite (v) ? v : fallback;
}

/** The same for a control that has no range of its own (a text, a gauge): kept within lo..hi. */
inline double shown (const juce::var& value, double fallback, double lo, double hi)
{
    return juce::jlimit (lo, hi, shown (value, fallback));
}

/** A gate's AMOUNT as the pages and menus write it: the nearest whole percent of the amount, as a
    float, kept within 0..1 (no number counts as 0). */
inline int amountPercent (const juce::var& amount)
{
    return juce::roundToInt ((float) shown (amount, 0.0, 0.0, 1.0) * 100.0f);
}
} // namespace vesk::zanjara::ui
