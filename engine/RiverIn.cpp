#include "RiverIn.h"

namespace vesk::zanjara
{
RiverIn::RiverIn (const juce::String& key) : Plumbing (BusesProperties()), port (key)
{
    collector.reset (44100.0);
}

RiverIn::~RiverIn() = default;

const juce::String RiverIn::getName() const { return "MIDI IN " + port; }

void RiverIn::prepareToPlay (double rate, int)
{
    collector.reset (rate);
    incoming.ensureSize (8192);
}

// Audio thread.
void RiverIn::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    audio.clear();
    midi.clear();
    const int n = audio.getNumSamples();
    // The collector fills a buffer of ours; learned controllers are dropped on the way.
    incoming.clear();
    collector.removeNextBlockOfMessages (incoming, n);
    for (const auto meta : incoming)
    {
        const auto* data = meta.data;
        if (learnTable != nullptr && meta.numBytes >= 3 && (data[0] & 0xf0) == 0xb0
            && learnTable[(data[0] & 0x0f) * 128 + (data[1] & 0x7f)].load (std::memory_order_relaxed))
            continue;
        midi.addEvent (data, meta.numBytes, meta.samplePosition);
    }
}
} // namespace vesk::zanjara
