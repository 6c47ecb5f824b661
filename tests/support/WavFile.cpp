/*
 * Opens a WAV file, copies its format and all its samples into one Wav, and measures the peak over
 * every channel.
 */
#include "WavFile.h"

namespace vesk::test
{
Wav readWav (const juce::File& file)
{
    Wav w;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    // A null reader keeps the defaults, so ok stays false and samples stays -1.
    if (reader == nullptr)
        return w;
    w.ok = true;
    w.rate = reader->sampleRate;
    w.channels = (int) reader->numChannels;
    w.bits = (int) reader->bitsPerSample;
    w.samples = reader->lengthInSamples;
    w.data.setSize (w.channels, (int) w.samples);
    reader->read (&w.data, 0, (int) w.samples, 0, true, true);
    w.peak = w.samples > 0 ? w.data.getMagnitude (0, (int) w.samples) : 0.0f;
    return w;
}
} // namespace vesk::test
