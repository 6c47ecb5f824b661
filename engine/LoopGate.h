#pragma once

#include "Plumbing.h"
#include "Ramp.h"
#include <array>
#include <atomic>
#include <memory>

namespace vesk::zanjara
{
/** The store a loop's two halves share: the block-count parity says which half is this block's. */
struct LoopWater
{
    std::array<juce::AudioBuffer<float>, 2> halves;
    const std::atomic<int>* blockCount = nullptr;
    int valid[2] { 0, 0 };

    /** This block's half: 0 or 1 (0 without a counter). */
    int half() const noexcept;

    JUCE_LEAK_DETECTOR (LoopWater)
};

/** Stores the loop's source for the next block and puts out silence. */
class LoopIn : public Plumbing
{
public:
    explicit LoopIn (std::shared_ptr<LoopWater> water);
    ~LoopIn() override;

    const juce::String getName() const override { return "LOOP IN"; }
    void prepareToPlay (double rate, int block) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    const std::shared_ptr<LoopWater> water;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopIn)
};

/** Plays what LoopIn stored in the previous block, through a gain of at most 0.95 and a tanh. */
class LoopOut : public Plumbing
{
public:
    explicit LoopOut (std::shared_ptr<LoopWater> water);
    ~LoopOut() override;

    const juce::String getName() const override { return "LOOP OUT"; }
    void prepareToPlay (double rate, int block) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    static constexpr float kMaxAmount = 0.95f;

    std::atomic<bool> on { true };
    std::atomic<float> amount { 0.5f };
    const std::shared_ptr<LoopWater> water;
    Ramp gain;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopOut)
};
} // namespace vesk::zanjara
