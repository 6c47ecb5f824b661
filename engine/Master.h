#pragma once

#include "Plumbing.h"
#include "Ramp.h"
#include <atomic>

namespace vesk::zanjara
{
/** The main out: the master level, ramped, with left and right peak meters. */
class Master : public Plumbing
{
public:
    Master();
    ~Master() override;

    const juce::String getName() const override { return "MASTER"; }
    void prepareToPlay (double rate, int block) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    std::atomic<float> level { 1.0f };
    std::atomic<float> peakLeft { 0.0f };
    std::atomic<float> peakRight { 0.0f };
    Ramp gain;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Master)
};
} // namespace vesk::zanjara
