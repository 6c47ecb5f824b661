#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace vesk::test
{
/** A WAV file as a test sees it: its format and every sample. */
struct Wav
{
    bool ok = false;          // the file opened as a WAV file
    double rate = 0;
    int channels = 0;
    int bits = 0;
    juce::int64 samples = -1;
    juce::AudioBuffer<float> data;
    float peak = 0;           // the largest absolute sample
};

Wav readWav (const juce::File& file);
} // namespace vesk::test
