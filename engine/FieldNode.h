#pragma once

#include "Engine.h"
#include "Ramp.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <memory>

namespace vesk::zanjara
{
/** The graph node of one FIELD: wraps the product (or hardware box) that makes the sound and adds
    what the rig asks of a field: ON/OFF with a crossfade and sleep, level, pan and mute, meters,
    the line-up delay, the stem capture and the take tap. */
class FieldNode : public juce::AudioProcessor
{
public:
    explicit FieldNode (std::unique_ptr<juce::AudioProcessor> innerProcessor);
    ~FieldNode() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int size) override;
    /** Reports the product's latency as the node's own, so the graph lines up the roads around it. */
    void followLatency() { setLatencySamples (inner->getLatencySamples()); }

    std::atomic<bool> on { true };
    std::atomic<float> level { 1.0f };
    std::atomic<float> pan { 0.0f };
    std::atomic<bool> mute { false };
    std::atomic<int> delaySamples { 0 };
    juce::AudioBuffer<float>* bounce = nullptr;
    int bouncePos = 0;
    const TakeWindow* takeWindow = nullptr;
    std::atomic<juce::AudioFormatWriter::ThreadedWriter*> take { nullptr };
    std::atomic<float> peak { 0.0f };
    std::atomic<float> cpu { 0.0f };
    std::unique_ptr<juce::AudioProcessor> inner;
    juce::AudioBuffer<float> dry;
    Ramp onRamp, levelRamp, leftRamp, rightRamp;
    juce::AudioBuffer<float> line;
    int linePos = 0;
    int lineDelay = 0;
    int linePrevDelay = 0;
    int fadeLeft = 0;
    bool lineHeard = false;   // a block has gone through the line since the last prepare
    int fadeLength = 960;
    bool asleep = false;
    double rate = 44100.0;

private:
    static BusesProperties busesAround (juce::AudioProcessor& product);

    void applyGainAndMeter (juce::AudioBuffer<float>&, int outs, int n) noexcept;
    void applyLineUp (juce::AudioBuffer<float>&, int outs, int n) noexcept;
    void captureStem (const juce::AudioBuffer<float>&, int outs, int n) noexcept;
    void tapTake (const juce::AudioBuffer<float>&, int outs, int n) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FieldNode)
};
} // namespace vesk::zanjara
