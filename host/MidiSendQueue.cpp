/*
 * Carries MIDI through a lock-free ring from one writing thread to one sending thread. push
 * reserves room for a Header and its bytes together and publishes them with a single
 * finishedWrite, so run does not see a header without its message. run peeks at the header, waits
 * for its time and only then consumes the record. Messages therefore leave in the order they were
 * queued, and one with an earlier time waits behind those before it.
 */
#include "MidiSendQueue.h"
#include <cstring>

namespace vesk::zanjara
{
MidiSendQueue::MidiSendQueue (Send s, int capacityBytes)
    : juce::Thread ("VESK HOST midi out"), send (std::move (s)), fifo (capacityBytes), ring ((size_t) capacityBytes)
{
}

// Stops the thread before the members that run uses are destroyed.
MidiSendQueue::~MidiSendQueue() { stop(); }

void MidiSendQueue::start() { startThread (juce::Thread::Priority::high); }

void MidiSendQueue::stop() { stopThread (2000); }

void MidiSendQueue::copyIn (int start1, int size1, int start2, int offset, const void* data, int size) noexcept
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    // The part before the ring wraps. With size1 = 18, three message bytes at offset 16 put two in
    // the first region and one at start2; with size1 = 10 all three go to start2 + 6.
    const int first = juce::jlimit (0, size, size1 - offset);
    if (first > 0)
        std::memcpy (ring.data() + start1 + offset, bytes, (size_t) first);
    if (size > first)
        std::memcpy (ring.data() + start2 + juce::jmax (0, offset - size1), bytes + first, (size_t) (size - first));
}

void MidiSendQueue::copyOut (int start1, int size1, int start2, int offset, void* data, int size) const noexcept
{
    auto* bytes = static_cast<juce::uint8*> (data);
    const int first = juce::jlimit (0, size, size1 - offset);
    if (first > 0)
        std::memcpy (bytes, ring.data() + start1 + offset, (size_t) first);
    if (size > first)
        std::memcpy (bytes + first, ring.data() + start2 + juce::jmax (0, offset - size1), (size_t) (size - first));
}

// Audio thread.
void MidiSendQueue::push (const juce::MidiBuffer& midi, double startMs, double sampleRate) noexcept
{
    const double msPerSample = 1000.0 / sampleRate;
    for (const auto meta : midi)
    {
        const Header header { startMs + meta.samplePosition * msPerSample, (juce::uint32) meta.numBytes };
        const int needed = (int) sizeof (Header) + meta.numBytes;
        // An empty message counts as dropped too. The space test covers the whole record, because
        // prepareToWrite would otherwise hand back a shorter span.
        if (meta.numBytes <= 0 || fifo.getFreeSpace() < needed)
        {
            dropped.fetch_add (1, std::memory_order_relaxed);
            continue;
        }
        int start1, size1, start2, size2;
        fifo.prepareToWrite (needed, start1, size1, start2, size2);
        copyIn (start1, size1, start2, 0, &header, (int) sizeof (Header));
        copyIn (start1, size1, start2, (int) sizeof (Header), meta.data, meta.numBytes);
        fifo.finishedWrite (needed);
    }
}

void MidiSendQueue::run()
{
    juce::HeapBlock<juce::uint8> message (1024);
    size_t capacity = 1024;
    while (! threadShouldExit())
    {
        if (fifo.getNumReady() < (int) sizeof (Header))
        {
            wait (1);
            continue;
        }
        int start1, size1, start2, size2;
        fifo.prepareToRead ((int) sizeof (Header), start1, size1, start2, size2);
        Header header;
        copyOut (start1, size1, start2, 0, &header, (int) sizeof (Header));
        const double early = header.timeMs - now();
        if (early > 0.0)
        {
            // Waits 1 to 5 ms and then reads the header again, as it has not been consumed: 12.7
            // ms early waits 5, 0.4 ms waits 1. The short steps let the loop notice a stop
            // request.
            wait (juce::jlimit (1, 5, (int) early));
            continue;
        }
        const int total = (int) sizeof (Header) + (int) header.size;
        fifo.prepareToRead (total, start1, size1, start2, size2);
        if (header.size > capacity)
            message.realloc (capacity = header.size);
        copyOut (start1, size1, start2, (int) sizeof (Header), message.get(), (int) header.size);
        fifo.finishedRead (total);
        send (juce::MidiMessage (message.get(), (int) header.size));
    }
}
} // namespace vesk::zanjara
