#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vesk::zanjara
{
/** Base of the engine's own graph nodes: no editor, no programs, no state. */
class Plumbing : public juce::AudioProcessor
{
public:
    explicit Plumbing (const BusesProperties& buses) : juce::AudioProcessor (buses) {}

    /** An input bus "In" and an output bus "Out", both stereo and enabled. */
    static BusesProperties stereo()
    {
        return BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Out", juce::AudioChannelSet::stereo(), true);
    }

    /** An input bus "In" and an output bus "Out" of these many channels; a bus of none is left out. */
    static BusesProperties discrete (int ins, int outs)
    {
        BusesProperties buses;
        if (ins > 0)
            buses = buses.withInput ("In", juce::AudioChannelSet::discreteChannels (ins), true);
        if (outs > 0)
            buses = buses.withOutput ("Out", juce::AudioChannelSet::discreteChannels (outs), true);
        return buses;
    }

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Plumbing)
};
} // namespace vesk::zanjara
