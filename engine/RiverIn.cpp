#include "RiverIn.h"
#include <cmath>

namespace vesk::zanjara
{
namespace
{
// Room for a burst of messages after a stall, so the audio thread never grows the buffer.
constexpr size_t kIncomingBytes = 32768;
} // namespace

RiverIn::RiverIn (const juce::String& key) : Plumbing (BusesProperties()), port (key)
{
    collector.reset (44100.0);
    incoming.ensureSize (kIncomingBytes);
}

RiverIn::~RiverIn() = default;

const juce::String RiverIn::getName() const { return "MIDI IN " + port; }

void RiverIn::prepareToPlay (double rate, int)
{
    // The collector turns time stamps into samples at this rate; a device without one gets the default.
    collector.reset (rate > 0.0 && std::isfinite (rate) ? rate : 44100.0);
    incoming.ensureSize (kIncomingBytes);
}

// Audio thread.
void RiverIn::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    audio.clear();
    midi.clear();
    const int n = audio.getNumSamples();
    if (n <= 0)
        return;   // the queue waits for a block that has samples to place it in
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
