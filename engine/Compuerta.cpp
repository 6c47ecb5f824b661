#include "Compuerta.h"

namespace vesk::zanjara
{
Compuerta::Compuerta() : Plumbing (stereo()) {}
Compuerta::~Compuerta() = default;

void Compuerta::prepareToPlay (double rate, int)
{
    gain.step = Ramp::stepFor (rate);
    // Settled at once: a gate prepared closed starts silent rather than fading out.
    gain.settle (on.load() ? amount.load() : 0.0f);
}

// Audio thread.
void Compuerta::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    midi.clear();
    gain.target = on.load (std::memory_order_relaxed) ? amount.load (std::memory_order_relaxed) : 0.0f;
    applyGain (gain, buffer);
}

// Audio thread.
void Compuerta::applyGain (Ramp& gain, juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = buffer.getNumChannels();
    const int n = buffer.getNumSamples();

    if (gain.current != gain.target)
    {
        // Silence stays silence whatever the gain, so a silent block only moves the ramp
        // and keeps its flag for the nodes downstream.
        if (channels == 0 || buffer.hasBeenCleared())
        {
            for (int i = 0; i < n; ++i)
                gain.next();
            return;
        }

        auto* const* data = buffer.getArrayOfWritePointers();
        for (int i = 0; i < n; ++i)
        {
            const float g = gain.next();
            for (int c = 0; c < channels; ++c)
                data[c][i] *= g;
        }
    }
    else if (gain.current != 1.0f && channels > 0 && ! buffer.hasBeenCleared())
    {
        buffer.applyGain (gain.current);
    }
}
} // namespace vesk::zanjara
