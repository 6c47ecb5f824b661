/*
 * Sits between the audio device and the real callback, passes each call on and measures what went
 * through: time, samples, callbacks and output peak. The audio thread writes the figures into
 * atomics and the report reads them from outside. Comparing audio time with wall time shows
 * whether the device ran at its stated rate.
 */
#include "AudioCheck.h"
#include <cmath>

namespace vesk::zanjara
{
AudioCheck::AudioCheck (juce::AudioIODeviceCallback& i) : inner (i)
{
}

// Audio thread.
void AudioCheck::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                   float* const* outputs, int numOutputs, int numSamples,
                                                   const juce::AudioIODeviceCallbackContext& context)
{
    // Taken before the inner callback runs, so its processing time doesn't count.
    const auto now = juce::Time::getMillisecondCounterHiRes();
    inner.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);

    if (firstMs.load (std::memory_order_relaxed) < 0.0)
        firstMs.store (now);
    lastMs.store (now);
    // From the first callback's start to the last one's, only the blocks before the last have had
    // time to play. Three callbacks of 512 at 48000 Hz span two blocks: 1024 samples, or 0.021
    // seconds.
    samplesBeforeLast.store (samples.load (std::memory_order_relaxed));
    samples.fetch_add (numSamples);
    callbacks.fetch_add (1);

    auto top = peak.load (std::memory_order_relaxed);
    // Read after the inner callback has filled the outputs; a channel the device leaves null is
    // skipped. The peak is never reset, so it covers the whole run.
    for (int c = 0; c < numOutputs; ++c)
        if (const auto* s = outputs[c])
            for (int i = 0; i < numSamples; ++i)
                top = juce::jmax (top, std::abs (s[i]));
    peak.store (top);
}

void AudioCheck::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device != nullptr)
    {
        deviceName = device->getTypeName() + " " + device->getName();
        rate.store (device->getCurrentSampleRate());
        block.store (device->getCurrentBufferSizeSamples());
    }
    inner.audioDeviceAboutToStart (device);
}

void AudioCheck::audioDeviceStopped()
{
    inner.audioDeviceStopped();
}

void AudioCheck::audioDeviceError (const juce::String& message)
{
    inner.audioDeviceError (message);
}

juce::String AudioCheck::report (int engineBlocks) const
{
    const auto r = rate.load();
    // Before a device has started, the rate may be 0; this then gives 0 and not a division by
    // zero.
    const auto audio = r > 0.0 ? (double) samplesBeforeLast.load() / r : 0.0;
    const auto first = firstMs.load(), last = lastMs.load();
    const auto wall = first >= 0.0 ? (last - first) / 1000.0 : 0.0;
    return "VESK AUDIO  device " + (deviceName.isEmpty() ? juce::String ("none") : deviceName)
           + "  rate " + juce::String (r, 0) + "  block " + juce::String (block.load())
           + "  callbacks " + juce::String (callbacks.load()) + "  blocks " + juce::String (engineBlocks)
           + "  audio " + juce::String (audio, 3) + "  wall " + juce::String (wall, 3)
           + "  peak " + juce::String (peak.load(), 4);
}

// Empty when the variable isn't set.
juce::String AudioCheck::setting()
{
    return juce::SystemStats::getEnvironmentVariable ("VESK_AUDIO_CHECK", {});
}
} // namespace vesk::zanjara
