#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>
#include <vector>

namespace vesk::zanjara
{
/** Timed MIDI from the audio thread to a sending thread of its own. The audio thread only
    copies bytes into a fixed ring (no allocation, no lock); the sending thread sends each
    message when its time on the high-resolution millisecond counter has come. */
class MidiSendQueue : private juce::Thread
{
public:
    using Send = std::function<void (const juce::MidiMessage&)>;

    explicit MidiSendQueue (Send send, int capacityBytes = 1 << 18);
    ~MidiSendQueue() override;

    void start();
    void stop();

    /** Audio thread: queues every message at startMs + its sample position in ms at the rate.
        A message that finds no room is dropped and counted. */
    void push (const juce::MidiBuffer& midi, double startMs, double sampleRate) noexcept;

    std::atomic<int> dropped { 0 };
    std::function<double()> now { [] { return juce::Time::getMillisecondCounterHiRes(); } };

private:
    struct Header
    {
        double timeMs;
        juce::uint32 size;
    };

    void run() override;
    /** Copies bytes at an offset of a record that spans the ring's two regions. */
    void copyIn (int start1, int size1, int start2, int offset, const void* data, int size) noexcept;
    void copyOut (int start1, int size1, int start2, int offset, void* data, int size) const noexcept;

    Send send;
    juce::AbstractFifo fifo;
    std::vector<juce::uint8> ring;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSendQueue)
};
} // namespace vesk::zanjara
