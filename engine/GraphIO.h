#pragma once

#include "Plumbing.h"

namespace vesk::zanjara
{
/** The audio interface inside the graph: the input node puts out what the device records, the
    output node takes what goes to the device. The render sequence does their work itself. */
class GraphIO : public Plumbing
{
public:
    enum class Kind
    {
        input,
        output
    };

    explicit GraphIO (Kind k)
        : Plumbing (k == Kind::input ? BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true)
                                     : BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)),
          kind (k)
    {
    }

    const juce::String getName() const override { return kind == Kind::input ? "Audio Input" : "Audio Output"; }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    /** The interface's channels: outputs of the input node, inputs of the output node. */
    void setChannels (int channels, double rate, int block)
    {
        setPlayConfigDetails (kind == Kind::output ? channels : 0, kind == Kind::input ? channels : 0, rate, block);
    }

    const Kind kind;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphIO)
};
} // namespace vesk::zanjara
