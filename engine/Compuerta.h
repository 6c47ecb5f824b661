#pragma once

#include "Plumbing.h"
#include "Ramp.h"
#include <atomic>

namespace vesk::zanjara
{
/** An open-or-closed audio gate: a gain of `amount` while open, 0 while closed, ramped. */
class Compuerta : public Plumbing
{
public:
    Compuerta();
    ~Compuerta() override;

    const juce::String getName() const override { return "COMPUERTA"; }
    void prepareToPlay (double rate, int block) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    /** Moves `gain` towards its target over the block, a step per sample; a settled unity gain costs nothing.
        Shared with the master, whose gain behaves the same way. */
    static void applyGain (Ramp& gain, juce::AudioBuffer<float>& buffer) noexcept;

    std::atomic<bool> on { true };
    std::atomic<float> amount { 1.0f };
    Ramp gain;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Compuerta)
};
} // namespace vesk::zanjara
