/*
 * Two level generators advanced one sample per next() call: a gated envelope driven by noteOn and
 * noteOff, and a one-shot decay started by trigger. In Envelope, setRate must come before
 * setTimes, which turns seconds into per-sample steps and factors; a new rate alone does not
 * recompute them. Both fall exponentially and are cut to zero at a small threshold, which is what
 * ends their active state.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace vesk::dsp
{
/** Attack, decay, sustain and release, with linear attack and exponential decay and release. */
class Envelope
{
public:
    void setRate (double sampleRate) noexcept { rate = (float) sampleRate; }

    void setTimes (float attackSeconds, float decaySeconds, float sustainLevel, float releaseSeconds) noexcept
    {
        // At 44100 Hz, 10 ms gives a step of 1/441. The lower bound of one sample lets a zero time
        // reach full level at once instead of dividing by zero.
        attackStep = 1.0f / std::max (1.0f, attackSeconds * rate);
        decayCoef = coefFor (decaySeconds);
        sustain = std::clamp (sustainLevel, 0.0f, 1.0f);
        releaseCoef = coefFor (releaseSeconds);
    }

    // The level is kept, so a retriggered note climbs from where it is rather than jumping to
    // zero.
    void noteOn() noexcept { stage = Stage::attack; }
    void noteOff() noexcept
    {
        if (stage != Stage::idle)
            stage = Stage::release;
    }
    void reset() noexcept
    {
        stage = Stage::idle;
        level = 0.0f;
    }

    bool isActive() const noexcept { return stage != Stage::idle; }
    bool isReleasing() const noexcept { return stage == Stage::release; }

    // Audio thread.
    float next() noexcept
    {
        switch (stage)
        {
            case Stage::attack:
                level += attackStep;
                if (level >= 1.0f)
                {
                    level = 1.0f;
                    stage = Stage::decay;
                }
                break;
            case Stage::decay:
                // Only the distance to the sustain level shrinks. An exponential never arrives, so
                // the last 0.0001 is snapped; a level already below sustain snaps up to it as
                // well.
                level = sustain + (level - sustain) * decayCoef;
                if (level - sustain < 1.0e-4f)
                {
                    level = sustain;
                    stage = Stage::sustain;
                }
                break;
            // Holds until noteOff, even at a sustain level of zero, so a silent held note still
            // counts as active.
            case Stage::sustain:
                break;
            case Stage::release:
                level *= releaseCoef;
                // Reaching idle here is what makes isActive() false after a release.
                if (level < 1.0e-4f)
                    reset();
                break;
            case Stage::idle:
                break;
        }
        return level;
    }

private:
    enum class Stage { idle, attack, decay, sustain, release };

    float coefFor (float seconds) const noexcept
    {
        // Falls to -80 dB within the given time.
        return std::exp (std::log (1.0e-4f) / std::max (1.0f, seconds * rate));
    }

    Stage stage = Stage::idle;
    float rate = 44100.0f, level = 0.0f;
    float attackStep = 0.01f, decayCoef = 0.999f, sustain = 1.0f, releaseCoef = 0.999f;
};

/** A one-shot exponential decay, for drums. */
struct Decay
{
    void trigger (float seconds, double sampleRate) noexcept
    {
        level = 1.0f;
        // This factor reaches -60 dB in the given time, but the cut in next() is at -100 dB, so
        // the decay stays active for about 5/3 of it: 0.3 s lasts 0.5 s.
        coef = std::exp (std::log (1.0e-3f) / std::max (1.0f, seconds * (float) sampleRate));
    }

    // Audio thread.
    float next() noexcept
    {
        // The level is taken before it falls, so the first sample after a trigger is exactly 1.
        const auto out = level;
        level *= coef;
        if (level < 1.0e-5f)
            level = 0.0f;
        return out;
    }

    bool isActive() const noexcept { return level > 0.0f; }

    float level = 0.0f, coef = 0.0f;
};
} // namespace vesk::dsp
