#pragma once

#include "Plumbing.h"
#include <juce_audio_devices/juce_audio_devices.h>
#include <atomic>

namespace vesk::zanjara
{
/** A MIDI input port in the graph: releases the messages queued since the last block. */
class RiverIn : public Plumbing
{
public:
    explicit RiverIn (const juce::String& key);
    ~RiverIn() override;

    const juce::String getName() const override;
    void prepareToPlay (double rate, int block) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return true; }

    const juce::String port;
    const std::atomic<bool>* learnTable = nullptr;   // 16 x 128, (channel - 1) * 128 + cc
    juce::MidiMessageCollector collector;

private:
    juce::MidiBuffer incoming;   // sized ahead, so the audio thread never grows it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RiverIn)
};
} // namespace vesk::zanjara
