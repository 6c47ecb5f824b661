#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

namespace vesk::test
{
/** A node nobody connects: the graph's builder visits it on every render-sequence build, and
    nothing else asks it whether it takes MIDI, so that count tells how often the graph was built. */
class BuildProbe : public juce::AudioProcessor
{
public:
    BuildProbe() : juce::AudioProcessor (BusesProperties()) {}

    const juce::String getName() const override { return "PROBE"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { ++visits; return false; }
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

    mutable int visits = 0;
};

/** Counts the graph's render-sequence builds through a BuildProbe it adds to the graph.
    Make it after the engine was prepared: an unprepared graph builds nothing. */
struct BuildCounter
{
    explicit BuildCounter (juce::AudioProcessorGraph& g) : graph (g)
    {
        auto owned = std::make_unique<BuildProbe>();
        probe = owned.get();
        graph.addNode (std::move (owned), juce::AudioProcessorGraph::NodeID (1000000), juce::AudioProcessorGraph::UpdateKind::async);
        // One build on its own tells how many visits a build makes (one per precision in JUCE 7).
        const int before = probe->visits;
        graph.removeIllegalConnections (juce::AudioProcessorGraph::UpdateKind::sync);
        perBuild = juce::jmax (1, probe->visits - before);
        drain();
    }

    /** Lets the message loop run, so every build the graph left pending happens now. */
    static void drain() { juce::MessageManager::getInstance()->runDispatchLoopUntil (60); }

    void reset() { probe->visits = 0; }
    int builds() const { return probe->visits / perBuild; }

    juce::AudioProcessorGraph& graph;
    BuildProbe* probe = nullptr;
    int perBuild = 1;
};

} // namespace vesk::test
