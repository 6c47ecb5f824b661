#pragma once

#include <juce_core/juce_core.h>
#include <cmath>

namespace vesk::zanjara::ui
{
/** A rig value as a control shows it. A rig file may hold anything: what is not a number shows
    as the default, and the control's own range bounds the rest. */
inline float shown (const juce::var& value, float fallback)
{
    const auto v = (float) (double) value;
    return std::isnan (v) ? fallback : v;
}
} // namespace vesk::zanjara::ui
