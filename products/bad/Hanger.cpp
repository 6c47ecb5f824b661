#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <chrono>
#include <thread>

// A broken product for the scan's tests: it never comes back once a host makes an instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    static std::atomic<bool> forever { true };
    while (forever.load())
        std::this_thread::sleep_for (std::chrono::seconds (1));
    return nullptr;
}
