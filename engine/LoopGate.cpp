#include "LoopGate.h"
#include <cmath>

namespace vesk::zanjara
{
// Audio thread.
int LoopWater::half() const noexcept
{
    // The low bit rather than % 2: the counter may wrap to negative values, and the parity still alternates.
    return blockCount != nullptr ? (blockCount->load (std::memory_order_relaxed) & 1) : 0;
}

LoopIn::LoopIn (std::shared_ptr<LoopWater> w) : Plumbing (stereo()), water (std::move (w)) {}
LoopIn::~LoopIn() = default;

void LoopIn::prepareToPlay (double, int block)
{
    const int samples = juce::jmax (block, 4096);
    for (auto& half : water->halves)
    {
        if (half.getNumChannels() != 2 || half.getNumSamples() != samples)
            half.setSize (2, samples);
        if (! half.hasBeenCleared())
            half.clear();
    }
}

// Audio thread.
void LoopIn::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    midi.clear();
    const int h = water->half();
    auto& half = water->halves[(size_t) h];
    const int channels = buffer.getNumChannels();
    const int m = juce::jmin (half.getNumSamples(), buffer.getNumSamples());

    if (m > 0)
    {
        if (channels == 0 || buffer.hasBeenCleared())
        {
            half.clear (0, m);
        }
        else
        {
            half.copyFrom (0, 0, buffer, 0, 0, m);
            half.copyFrom (1, 0, buffer, juce::jmin (channels, 2) - 1, 0, m);
        }
    }

    water->valid[h] = juce::jmax (m, 0);
    buffer.clear();
}

LoopOut::LoopOut (std::shared_ptr<LoopWater> w)
    : Plumbing (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
      water (std::move (w))
{
}

LoopOut::~LoopOut() = default;

void LoopOut::prepareToPlay (double rate, int)
{
    gain.step = Ramp::stepFor (rate);
    // A loop fades in after every prepare: what the store still holds may not fit the new graph.
    gain.settle (0.0f);
}

// Audio thread.
void LoopOut::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    midi.clear();

    float target = 0.0f;
    if (on.load (std::memory_order_relaxed))
    {
        const float a = amount.load (std::memory_order_relaxed);
        target = a >= 0.0f ? juce::jmin (a, kMaxAmount) : 0.0f;   // also 0 for a NaN
    }
    gain.target = target;

    const int other = 1 - water->half();   // 1 without a counter
    const auto& half = water->halves[(size_t) other];
    const int n = buffer.getNumSamples();
    // The store may have been resized since it was written: never read past its end.
    const int m = juce::jmin (water->valid[other], n, half.getNumSamples());

    buffer.clear();
    if (m <= 0)
        return;

    const float* left = half.getReadPointer (0);
    const float* right = half.getReadPointer (half.getNumChannels() > 1 ? 1 : 0);
    const int channels = buffer.getNumChannels();
    float* out0 = channels > 0 ? buffer.getWritePointer (0) : nullptr;
    float* out1 = channels > 1 ? buffer.getWritePointer (1) : nullptr;

    // A NaN that got into the circle would otherwise go round it for ever.
    const auto safety = [] (float x) noexcept { return std::isnan (x) ? 0.0f : std::tanh (x); };

    for (int i = 0; i < m; ++i)
    {
        const float g = gain.next();
        if (out0 != nullptr)
            out0[i] = safety (left[i] * g);
        if (out1 != nullptr)
            out1[i] = safety (g * right[i]);
    }
}
} // namespace vesk::zanjara
