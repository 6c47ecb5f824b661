#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vesk::test
{
/** A silent processor with another one's channels and MIDI abilities: JUCE's own graph can hold
    a copy of the engine's graph made of these, to compare the two builders on the same shape. */
class Shadow : public juce::AudioProcessor
{
public:
    explicit Shadow (const juce::AudioProcessor& of)
        : juce::AudioProcessor (buses (of)), midiIn (of.acceptsMidi()), midiOut (of.producesMidi())
    {
    }

    const juce::String getName() const override { return "SHADOW"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return midiIn; }
    bool producesMidi() const override { return midiOut; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    static BusesProperties buses (const juce::AudioProcessor& of)
    {
        BusesProperties b;
        if (of.getTotalNumInputChannels() > 0)
            b = b.withInput ("In", juce::AudioChannelSet::discreteChannels (of.getTotalNumInputChannels()), true);
        if (of.getTotalNumOutputChannels() > 0)
            b = b.withOutput ("Out", juce::AudioChannelSet::discreteChannels (of.getTotalNumOutputChannels()), true);
        return b;
    }

    const bool midiIn, midiOut;
};
} // namespace vesk::test
