/*
 * Applies the master level to the block in place and then measures the result, so the meters
 * follow the level. Level and peaks are atomics because other threads use them while audio runs.
 */
#include "Master.h"
#include "Compuerta.h"

namespace vesk::zanjara
{
Master::Master() : Plumbing (stereo()) {}
Master::~Master() = default;

void Master::prepareToPlay (double rate, int)
{
    gain.step = Ramp::stepFor (rate);
    // Starts at the current level, with no ramp from an earlier gain.
    gain.settle (level.load());
}

// Audio thread.
void Master::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    midi.clear();
    gain.target = level.load (std::memory_order_relaxed);
    Compuerta::applyGain (gain, buffer);

    const int channels = buffer.getNumChannels();
    const int n = buffer.getNumSamples();
    float left = 0.0f, right = 0.0f;
    if (channels > 0 && ! buffer.hasBeenCleared())
    {
        left = buffer.getMagnitude (0, 0, n);
        // A mono buffer feeds both meters; a cleared one measures 0, which leaves stored peaks as
        // they are.
        right = channels > 1 ? buffer.getMagnitude (1, 0, n) : left;
    }

    // The mixer reads and zeroes these; between its reads they hold the highest peak.
    if (left > peakLeft.load (std::memory_order_relaxed))
        peakLeft.store (left, std::memory_order_relaxed);
    if (right > peakRight.load (std::memory_order_relaxed))
        peakRight.store (right, std::memory_order_relaxed);
}
} // namespace vesk::zanjara
