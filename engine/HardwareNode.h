#pragma once

#include "Outlet.h"
#include "Plumbing.h"
#include <memory>

namespace vesk::zanjara
{
/** The inner processor of a hardware box: its MIDI goes out to the box's port on the box's channel,
    and the audio coming back from the box passes through untouched. */
class HardwareNode : public Plumbing
{
public:
    /** channel 0 keeps each message's channel; 1..16 rewrites it. The sink may be null. */
    HardwareNode (const juce::String& name, std::unique_ptr<Outlet::Sink> sink, int channel);
    ~HardwareNode() override;

    const juce::String getName() const override { return name; }
    void prepareToPlay (double rate, int block) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    const juce::String name;
    std::unique_ptr<Outlet::Sink> sink;
    const int channel;
    bool sounding[16][128] {};
    double rate = 44100.0;

private:
    juce::MidiBuffer outgoing;   // sized in prepareToPlay, so the audio thread never grows it
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardwareNode)
};
} // namespace vesk::zanjara
