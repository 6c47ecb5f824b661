/*
 * Drives a MidiSendQueue by a clock the test moves by hand. A pushed block becomes messages with
 * due times, the queue hands each one to the callback when its time has come, and the test reads
 * them back through a vector that both threads share under one mutex. A second queue is never
 * started, which shows what a full ring does.
 */
#include "host/MidiSendQueue.h"
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using vesk::zanjara::MidiSendQueue;

namespace
{
struct Sent
{
    std::vector<juce::uint8> bytes;
    double at;
};
} // namespace

TEST (MidiSendQueue, SendsEachMessageInOrderWhenItIsDue)
{
    std::mutex lock;
    std::vector<Sent> sent;
    double clock = 1000.0;
    std::atomic<double> now { clock };
    MidiSendQueue queue ([&] (const juce::MidiMessage& m)
                         {
                             const std::scoped_lock sl (lock);
                             sent.push_back ({ { m.getRawData(), m.getRawData() + m.getRawDataSize() }, now.load() });
                         });
    // Set before start, so the sending thread does not read the function while it is being
    // assigned.
    queue.now = [&] { return now.load(); };
    queue.start();

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 480);                        // 10 ms at 48 kHz
    const juce::uint8 sysex[] = { 0xf0, 0x7d, 1, 2, 3, 4, 5, 6, 7, 8, 0xf7 };
    midi.addEvent (sysex, (int) sizeof (sysex), 960);                             // 20 ms
    // Due times are the start plus sample * 1000 / rate: 1005, 1015 and 1025 ms.
    queue.push (midi, 1005.0, 48000.0);

    // Polls for at least a second before it gives up, and holds the lock only to look, so the
    // callback can get in between.
    auto waitFor = [&] (size_t count)
    {
        for (int i = 0; i < 500; ++i)
        {
            {
                const std::scoped_lock sl (lock);
                if (sent.size() >= count)
                    return true;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        return false;
    };

    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    {
        const std::scoped_lock sl (lock);
        EXPECT_TRUE (sent.empty());   // nothing is due before 1005
    }
    now = 1005.0;
    ASSERT_TRUE (waitFor (1));
    now = 1015.0;
    ASSERT_TRUE (waitFor (2));
    now = 1030.0;
    ASSERT_TRUE (waitFor (3));
    // The checks below read sent without the lock, so the queue has to be stopped first.
    queue.stop();

    ASSERT_EQ (sent.size(), 3u);
    EXPECT_EQ (sent[0].bytes, (std::vector<juce::uint8> { 0x90, 60, 100 }));
    EXPECT_GE (sent[0].at, 1005.0);
    EXPECT_EQ (sent[1].bytes[0], 0x80);
    EXPECT_GE (sent[1].at, 1015.0);
    EXPECT_EQ (sent[2].bytes, std::vector<juce::uint8> (std::begin (sysex), std::end (sysex)));
    EXPECT_EQ (queue.dropped.load(), 0);
}

TEST (MidiSendQueue, AFullRingDropsAndCountsRatherThanGrowing)
{
    MidiSendQueue queue ([] (const juce::MidiMessage&) {}, 64);   // room for three small records
    juce::MidiBuffer midi;
    for (int i = 0; i < 10; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + i, (juce::uint8) 100), i);
    // Ten notes against room for three leave 7 to be counted as dropped.
    queue.push (midi, 0.0, 48000.0);   // not started: nothing drains
    EXPECT_EQ (queue.dropped.load(), 7);
}
