#pragma once

#include "Plumbing.h"
#include <juce_data_structures/juce_data_structures.h>
#include <atomic>

namespace vesk::zanjara
{
/** A MIDI gate in the graph: OPEN or CLOSED, and the shape of what runs through it.

    Remembers what every incoming note-on started, so its note-off ends exactly those
    notes however the shape changed in between.
*/
class MidiGate : public Plumbing
{
public:
    /** What one incoming note-on started: up to three notes and the channel they left on. */
    struct Held
    {
        int notes[3] = { -1, -1, -1 };   // transposed, octave below, octave above; -1 empty
        int channel = -1;                // 1..16
    };

    MidiGate();
    ~MidiGate() override;

    const juce::String getName() const override { return "MIDI GATE"; }
    void prepareToPlay (double rate, int block) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return true; }

    /** Adds a note-off for each filled slot at the position and empties the slot. */
    static void endHeld (Held& record, juce::MidiBuffer& midi, int samplePosition);

    // The shape, written by the message thread as it stands in the GATE (not clamped).
    std::atomic<bool> on { true };
    std::atomic<int> channel { 0 };
    std::atomic<int> channelOut { 0 };
    std::atomic<int> transpose { 0 };
    std::atomic<int> lowest { 0 };
    std::atomic<int> highest { 127 };
    std::atomic<int> velLow { 1 };
    std::atomic<int> velHigh { 127 };
    std::atomic<int> velFixed { 0 };
    std::atomic<bool> octDown { false };
    std::atomic<bool> octUp { false };

private:
    // Audio thread only.
    Held held[16][128];
    bool wasOn = true;
    juce::MidiBuffer out;   // sized in prepareToPlay, swapped with the graph's buffer each block

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiGate)
};

/** Stores a GATE's `on` and shape into the gate's atomics, with the defaults of a missing
    property (a GATE without `on` is CLOSED). Message thread. */
void applyShape (MidiGate& gate, const juce::ValueTree& gateTree);
} // namespace vesk::zanjara
