#pragma once

#include "engine/Plumbing.h"

namespace vesk::test
{
/** A silent processor with another one's channels and MIDI abilities: JUCE's own graph can hold
    a copy of the engine's graph made of these, to compare the two builders on the same shape. */
class Shadow : public zanjara::Plumbing
{
public:
    explicit Shadow (const juce::AudioProcessor& of)
        : Plumbing (discrete (of.getTotalNumInputChannels(), of.getTotalNumOutputChannels())), midiIn (of.acceptsMidi()), midiOut (of.producesMidi())
    {
    }

    const juce::String getName() const override { return "SHADOW"; }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    bool acceptsMidi() const override { return midiIn; }
    bool producesMidi() const override { return midiOut; }

private:
    const bool midiIn, midiOut;
};
} // namespace vesk::test
