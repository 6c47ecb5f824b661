#pragma once

#include <algorithm>
#include <cmath>

namespace vesk::dsp
{
/** A state-variable filter in the trapezoidal (zero-delay feedback) form: stable under fast sweeps. */
class Filter
{
public:
    void setRate (double sampleRate) noexcept { rate = (float) sampleRate; }

    void set (float cutoffHz, float resonance) noexcept
    {
        const auto fc = std::clamp (cutoffHz, 10.0f, rate * 0.45f);
        g = std::tan (3.14159265f * fc / rate);
        k = 2.0f - 1.98f * std::clamp (resonance, 0.0f, 1.0f);
        a1 = 1.0f / (1.0f + g * (g + k));
    }

    void reset() noexcept { ic1 = ic2 = 0.0f; }

    // Audio thread.
    void process (float x) noexcept
    {
        const auto v3 = x - ic2;
        const auto v1 = a1 * (ic1 + g * v3);
        const auto v2 = ic2 + g * v1;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        low = v2;
        band = v1;
        high = x - k * v1 - v2;
    }

    float lowpass (float x) noexcept { process (x); return low; }
    float highpass (float x) noexcept { process (x); return high; }
    float bandpass (float x) noexcept { process (x); return band; }

    float low = 0.0f, band = 0.0f, high = 0.0f;

private:
    float rate = 44100.0f, g = 0.1f, k = 1.0f, a1 = 1.0f, ic1 = 0.0f, ic2 = 0.0f;
};

/** One-pole smoothing of a control value, so that knob moves do not click. */
struct Smoothed
{
    void setTime (float seconds, double sampleRate) noexcept
    {
        coef = 1.0f - std::exp (-1.0f / std::max (1.0f, seconds * (float) sampleRate));
    }
    void jump (float v) noexcept { value = target = v; }

    // Audio thread.
    float next() noexcept
    {
        value += (target - value) * coef;
        return value;
    }

    float value = 0.0f, target = 0.0f, coef = 1.0f;
};
} // namespace vesk::dsp
