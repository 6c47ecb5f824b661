/*
 * Generates saw, square and sine samples from a phase counted in turns, 0 up to 1. Each waveform
 * call also advances the phase, so one oscillator should give one waveform call per sample.
 */
#pragma once

#include <cmath>

namespace vesk::dsp
{
constexpr float kTwoPi = 6.28318530718f;

// Note 69 gives 440 Hz and every 12 notes double it, so 81 gives 880 Hz.
inline float noteToHz (float note) noexcept { return 440.0f * std::exp2 ((note - 69.0f) / 12.0f); }

/** A band-limited (PolyBLEP) saw, square and plain sine from one phase. */
class Oscillator
{
public:
    void reset (float startPhase = 0.0f) noexcept { phase = startPhase; }
    void setFrequency (float hz, double sampleRate) noexcept { inc = (float) (hz / sampleRate); }

    // Audio thread.
    float saw() noexcept
    {
        auto out = 2.0f * phase - 1.0f - blep (phase);
        step();
        return out;
    }

    float square() noexcept
    {
        // The square falls half a turn in, so that edge is smoothed with its own shifted phase.
        auto t2 = phase + 0.5f;
        if (t2 >= 1.0f)
            t2 -= 1.0f;
        auto out = (phase < 0.5f ? 1.0f : -1.0f) + blep (phase) - blep (t2);
        step();
        return out;
    }

    float sine() noexcept
    {
        auto out = std::sin (kTwoPi * phase);
        step();
        return out;
    }

    float phase = 0.0f, inc = 0.0f;

private:
    void step() noexcept
    {
        phase += inc;
        // One subtraction is enough as long as the frequency stays below the sample rate.
        if (phase >= 1.0f)
            phase -= 1.0f;
    }

    // Correction for the samples within one step of the wrap, zero elsewhere. At phase 0 it is -1,
    // which brings the saw from -1 to 0, the middle of its jump.
    float blep (float t) const noexcept
    {
        if (inc <= 0.0f)
            return 0.0f;
        if (t < inc)
        {
            t /= inc;
            return t + t - t * t - 1.0f;
        }
        if (t > 1.0f - inc)
        {
            t = (t - 1.0f) / inc;
            return t * t + t + t + 1.0f;
        }
        return 0.0f;
    }
};
} // namespace vesk::dsp
