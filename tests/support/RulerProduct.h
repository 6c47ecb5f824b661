#pragma once

#include "TestDoubles.h"

namespace vesk::test
{
/** What a ruler plays at transport sample p on the left: a sawtooth of exact 24-bit steps,
    (p mod 2048 + 1) / 4096, so a recording shows which sample of the transport it holds.
    The right channel plays the same, negated. */
float rulerValue (int64_t p) noexcept;

/** An instrument that plays the ruler by its play head's sample position, with no MIDI.
    With `nanEvery` above 0 it plays, at every sample p where p mod nanEvery == 0, in turn a NaN
    whose payload a plain float-to-int cast does not read as 0, +infinity and -infinity. */
class RulerProduct : public juce::AudioPluginInstance
{
public:
    RulerProduct (const ProductInfo& info, int nanEvery);

    void fillInPluginDescription (juce::PluginDescription&) const override;
    const juce::String getName() const override { return info.name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    ProductInfo info;
    int nanEvery = 0;
};

/** The test products plus "VESK RULER" and "VESK NAN RULER" (non-finite every 250 samples). */
class RulerMaker : public TestMaker
{
public:
    RulerMaker();
    std::unique_ptr<juce::AudioPluginInstance> make (const ProductInfo&, double, int, juce::String&) override;
};
} // namespace vesk::test
