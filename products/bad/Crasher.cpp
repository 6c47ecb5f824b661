#include <juce_audio_processors/juce_audio_processors.h>
#include <cstdlib>

// A broken product for the scan's tests: it dies the moment a host makes an instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    std::abort();
}
