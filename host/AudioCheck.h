#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <atomic>

namespace vesk::zanjara
{
/** The audio diagnostic of VESK_AUDIO_CHECK: stands between the device and the player, hands
    every call on, and counts what the device asked for: callbacks, samples, the time between the
    first and the last callback and the output's peak. */
class AudioCheck : public juce::AudioIODeviceCallback
{
public:
    explicit AudioCheck (juce::AudioIODeviceCallback& inner);

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const juce::String& message) override;

    /** One line: the device, its rate and block, the engine's blocks, the seconds of audio
        between the first and the last callback, the wall-clock seconds between them, the peak. */
    juce::String report (int engineBlocks) const;

    /** The environment variable's value; empty when the check is off. */
    static juce::String setting();

private:
    juce::AudioIODeviceCallback& inner;
    juce::String deviceName;
    std::atomic<juce::int64> callbacks { 0 }, samplesBeforeLast { 0 }, samples { 0 };
    std::atomic<double> rate { 0.0 }, firstMs { -1.0 }, lastMs { -1.0 };
    std::atomic<float> peak { 0.0f };
    std::atomic<int> block { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioCheck)
};
} // namespace vesk::zanjara
