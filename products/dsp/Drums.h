/*
 * Three one-shot drum voices that turn a trigger into samples, one per next() call, from decays,
 * oscillators, filters and noise. prepare must come before trigger, because decay times and
 * frequencies are worked out from the stored rate. Each voice returns silence once its main decay
 * has run out, so next() may be called all the time.
 */
#pragma once

#include "Envelope.h"
#include "Filter.h"
#include "Noise.h"
#include "Oscillator.h"

#include <cmath>

namespace vesk::dsp
{
/** A sine that falls from a click to its body pitch. */
struct Kick
{
    void prepare (double sampleRate) noexcept { rate = sampleRate; }

    void trigger (float velocity, float bodyHz, float decaySeconds) noexcept
    {
        gain = velocity;
        body = bodyHz;
        // The sweep is added to the body pitch, so a 50 Hz kick starts near 250 Hz and falls
        // towards 50 Hz.
        sweep = 4.0f * bodyHz;
        // The sweep shrinks to about 37 % every 30 ms, whatever the sample rate.
        sweepCoef = std::exp (-1.0f / (0.03f * (float) rate));
        amp.trigger (decaySeconds, rate);
        osc.reset();
    }

    // Audio thread.
    float next() noexcept
    {
        if (! amp.isActive())
            return 0.0f;
        sweep *= sweepCoef;
        osc.setFrequency (body + sweep, rate);
        return gain * amp.next() * osc.sine();
    }

    double rate = 44100.0;
    float gain = 0.0f, body = 50.0f, sweep = 0.0f, sweepCoef = 0.999f;
    Decay amp;
    Oscillator osc;
};

/** Band-passed noise over a short tone. */
struct Snare
{
    void prepare (double sampleRate) noexcept
    {
        rate = sampleRate;
        colour.setRate (sampleRate);
    }

    void trigger (float velocity, float toneHz, float decaySeconds) noexcept
    {
        gain = velocity;
        noiseAmp.trigger (decaySeconds, rate);
        // The tone fades in 0.4 of the noise's time, so the noise decay alone decides when the
        // whole voice is finished.
        toneAmp.trigger (decaySeconds * 0.4f, rate);
        osc.reset();
        osc.setFrequency (toneHz, rate);
        // The noise band sits ten times above the tone: 180 Hz gives a centre of 1800 Hz.
        colour.set (toneHz * 10.0f, 0.2f);
    }

    // Audio thread.
    float next() noexcept
    {
        if (! noiseAmp.isActive())
            return 0.0f;
        const auto n = colour.bandpass (noise.next()) * 2.0f * noiseAmp.next();
        const auto t = osc.sine() * 0.6f * toneAmp.next();
        return gain * (n + t);
    }

    double rate = 44100.0;
    float gain = 0.0f;
    Decay noiseAmp, toneAmp;
    Oscillator osc;
    Filter colour;
    Noise noise { 0x1234567u };
};

/** High-passed noise, short. */
struct Hat
{
    void prepare (double sampleRate) noexcept
    {
        rate = sampleRate;
        air.setRate (sampleRate);
        // The cutoff is fixed, so it is set once here, after the rate it depends on. A trigger
        // restarts only the decay; filter and noise run on from the last hit.
        air.set (7000.0f, 0.3f);
    }

    void trigger (float velocity, float decaySeconds) noexcept
    {
        gain = velocity;
        amp.trigger (decaySeconds, rate);
    }

    // Audio thread.
    float next() noexcept
    {
        if (! amp.isActive())
            return 0.0f;
        return gain * 0.5f * air.highpass (noise.next()) * amp.next();
    }

    double rate = 44100.0;
    float gain = 0.0f;
    Decay amp;
    Filter air;
    Noise noise { 0x2545f491u };
};
} // namespace vesk::dsp
