#pragma once

#include "Clock.h"
#include "Maker.h"
#include "PortHub.h"
#include "Rig.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vesk::zanjara
{
class FieldNode;
class RiverIn;

/** The take's samples of the current block: first sample and end (exclusive); first < 0 = none. */
struct TakeWindow
{
    int start = -1;
    int end = -1;
};

/** The running rig: the rig document, its undo manager, the graph that plays it and the transport. */
class Engine : public juce::AudioProcessor,
               public juce::ValueTree::Listener,
               public juce::AsyncUpdater,
               public juce::Timer
{
public:
    using NodeID = juce::AudioProcessorGraph::NodeID;

    /** The live node of one FIELD. */
    struct FieldEntry
    {
        NodeID node;
        juce::String signature;
        juce::String format;   // "VST3", "AudioUnit" or "HARDWARE"
    };

    /** The node(s) of one GATE. */
    struct GateEntry
    {
        NodeID node;           // the gate's node; for a loop gate its LoopOut
        NodeID loopIn;         // a loop gate's LoopIn
        juce::String kind;     // the GATE's kind as the node was made for
    };

    /** A MIDI gate's shape. */
    struct MidiShape
    {
        int channel = 0;
        int channelOut = 0;
        int transpose = 0;
        int lowest = 0;
        int highest = 127;
        int velLow = 1;
        int velHigh = 127;
        int velFixed = 0;
        bool octDown = false;
        bool octUp = false;
    };

    struct ParamWatch;

    /** A controller move from a MIDI thread to the timer. */
    struct CcEntry
    {
        int channel = 0, controller = 0, value = 0;
    };

    Engine (Maker& maker, PortHub& hub);
    ~Engine() override;

    // juce::AudioProcessor
    const juce::String getName() const override { return "VESK HOST"; }
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int size) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    // juce::ValueTree::Listener
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeRedirected (juce::ValueTree&) override;

    void handleAsyncUpdate() override;
    void timerCallback() override;

    // Frame
    void prepareFor (double sampleRate);
    void createIONodes();
    juce::ValueTree field (const juce::String& uid) const;

    // Rig file and host state
    bool saveRig (const juce::File& file);
    bool loadRig (const juce::File& file, juce::String& error);

    // Loading and states
    void loadRigTree (const juce::ValueTree& tree, const juce::String& label);
    void captureStates();

    // Graph sync
    void sync();
    FieldNode* fieldNode (const juce::String& uid) const;

    // Undo steps
    void step (const juce::String& label);

    // Takes
    void finishTake();

    /** The MIDI input callback: every message of every listened input (MIDI input threads). */
    void midiIn (const juce::String& port, const juce::MidiMessage& message);

    juce::File currentFile;
    std::function<void (const juce::String&)> onStatus;
    std::function<void (const juce::String&)> onFieldGone;
    juce::File lastTake;
    Maker& maker;
    PortHub& hub;
    juce::UndoManager undoManager { 30000, 50 };
    juce::ValueTree rigTree { rig::empty ("NEW RIG") };
    Clock clock;
    juce::AudioProcessorGraph graph;
    NodeID inputNode, outputNode;
    NodeID masterNode { 3 };
    std::map<juce::String, FieldEntry> fieldNodes;
    std::map<juce::String, juce::String> loadReasons;
    std::map<juce::String, GateEntry> gateNodes;
    std::map<juce::String, juce::String> gateReasons;
    std::map<juce::String, NodeID> riverInNodes, outletNodes;
    juce::CriticalSection midiLock;
    std::map<juce::String, RiverIn*> riverInByPort;
    juce::String followPort;
    std::array<std::atomic<bool>, 16 * 128> learnTable;
    juce::AbstractFifo ccFifo { 512 };
    std::array<CcEntry, 512> ccQueue {};
    juce::String learnTarget;
    std::function<void (int)> onNextNote;
    std::atomic<int> nextNote { -1 };
    juce::ValueTree randomOriginal, randomRoll;
    bool showingOriginal = false;
    std::atomic<bool> prepared { false };
    double sampleRate = 44100.0;
    int blockSize = 512;
    int batchDepth = 0;
    double controllerStepMs = 0.0;
    int armedMacro = 0;
    std::atomic<bool> applyingMacro { false };
    std::atomic<int> watchIndex { -1 };
    juce::String watchUid;
    juce::CriticalSection watchLock;
    std::vector<std::shared_ptr<ParamWatch>> paramWatches;
    juce::TimeSliceThread takeThread { "VESK HOST take" };
    std::vector<std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter>> takeWriters;
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> masterWriter;
    std::atomic<int> takeState { 0 };
    std::atomic<int64_t> takeSamples { 0 };
    std::atomic<bool> takeFinished { false };
    std::atomic<int> blockCount { 0 };
    juce::File currentTake;
    TakeWindow takeWindow;
    int pendingScene = 0;
    double sceneStartMs = 0.0, sceneLengthMs = 0.0;
    double sceneStartBeat = -1.0;
    float sceneProgress = 0.0f;
    juce::ValueTree sceneFrom, sceneTo;
    int currentScene = 0;
    std::atomic<int> programRequest { -1 };

private:
    void takeWindowForBlock (int numSamples) noexcept;
    void masterTakeTap (const juce::AudioBuffer<float>& buffer) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Engine)
};
} // namespace vesk::zanjara
