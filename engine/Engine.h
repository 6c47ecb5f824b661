#pragma once

#include "Clock.h"
#include "Endpoint.h"
#include "Graph.h"
#include "Maker.h"
#include "PortHub.h"
#include "Rig.h"
#include "RigIndex.h"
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
    using NodeID = Graph::NodeID;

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
        juce::String kind;     // "loop", or the GATE's kind as the node was made for
        NodeID second;         // a loop gate's LoopIn; 0 otherwise
    };

    /** Where an audio endpoint meets the graph. */
    struct Pin
    {
        NodeID node;
        int first = 0;
        int count = 0;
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
    juce::String signature (const juce::ValueTree& field) const;
    bool portOn (const juce::String& dir, const juce::String& name) const;
    bool portClock (const juce::String& name) const;
    void syncGates();
    bool resolveAudio (const rig::End& end, bool source, Pin& pin, juce::String& reason) const;
    bool resolveMidi (const rig::End& end, bool source, NodeID& node, juce::String& reason) const;

    // Mix and line-up
    void applyMix();
    void applyLineUp();
    double portLate (const juce::String& name) const;
    void syncLearnTable();

    // Reasons
    juce::String fieldWhy (const juce::String& uid) const;
    juce::String mixWhy (const juce::String& uid) const;

    // Editing operations
    static void step (juce::UndoManager& undo, const juce::String& label);
    juce::ValueTree gate (const juce::String& uid) const;
    void setTempo (double bpm, bool newStep);
    void setMasterLevel (float level, bool newStep);
    void setFieldOn (const juce::String& uid, bool on);
    void setFieldPan (const juce::String& uid, float pan, bool newStep);
    void setFieldLevel (const juce::String& uid, float level, bool newStep);
    void setFieldMute (const juce::String& uid, bool mute);
    void setFieldSolo (const juce::String& uid, bool solo);
    void setGateOn (const juce::String& uid, bool on);
    void setGateAmount (const juce::String& uid, float amount, bool newStep);
    juce::ValueTree findGate (const juce::String& kind, const juce::String& src, const juce::String& dst) const;
    juce::String addField (const ProductInfo& product);
    juce::String addGate (const juce::String& kind, const juce::String& src, const juce::String& dst);
    bool wouldLoop (const juce::String& src, const juce::String& dst) const;
    void removeGate (const juce::String& uid);
    juce::StringArray returns() const;
    void setSend (const juce::String& fieldUid, const juce::String& returnUid, float amount, bool newStep);
    MidiShape midiShape (const juce::String& uid) const;
    void setMidiShape (const juce::String& uid, const MidiShape& shape, const juce::String& stepName);
    juce::String describeShape (const juce::String& uid) const;
    void setPortOn (const juce::String& dir, const juce::String& name, bool on);
    void setFollow (const juce::String& name);
    void setPortLate (const juce::String& name, double ms);
    void setLookahead (double ms);
    juce::String gateWhy (const juce::String& uid) const;
    juce::String describe (const juce::String& endpoint) const;
    /** A pair of endpoints as the user reads it: the two names joined by " > ". */
    juce::String describe (const juce::String& src, const juce::String& dst) const;
    /** A GATE's two ends, as `describe` gives a pair; "? > ?" for no gate. */
    juce::String describeGate (const juce::ValueTree& gate) const;

    // Takes
    /** One file of the current take, opened or not, and what has reached it. */
    struct TakeFile
    {
        juce::File file;
        juce::String uid;                                            // empty for the whole mix
        Graph::Node::Ptr node;                                       // a dropped field's node lives until the take closes
        juce::AudioFormatWriter::ThreadedWriter* writer = nullptr;   // owned by takeWriters or masterWriter
        std::atomic<int64_t> written { 0 };                          // samples in the file (take thread)
        std::atomic<bool> failed { false };                          // the disk refused a write
    };
    static juce::File takesFolder();
    /** The folder a take armed now gets: the rig's name and the local time, under takesFolder. */
    juce::File takeFolder (juce::Time when) const;
    void armTake (const juce::File& folder);
    void cancelTake();
    void finishTake();
    /** A REC control while recording: stop on the next bar line. False when not recording. */
    bool stopTakeAtBar() noexcept;
    std::vector<std::shared_ptr<TakeFile>> takeFiles;
    std::atomic<juce::AudioFormatWriter::ThreadedWriter*> masterTap { nullptr };
    std::atomic<bool> takeBusy { false };   // the audio thread is between the take window and the master tap
    std::atomic<int64_t> masterDropped { 0 };
    bool takeFolderMade = false;

    // Scenes
    /** One FIELD or GATE a blend writes, and the values it runs between. */
    struct MixStep
    {
        juce::String uid;
        bool isField = true;
        bool ownStart = false;     // not in the starting mix: it starts from its own values as they stand
        double from[2] {}, to[2] {}; // level and pan, or the amount
        bool fromOn = true, toOn = true;
    };
    /** A blend between two scene trees, paired and bounded once: a cross-over's tick writes it
        without searching one tree for each child of the other. */
    struct MixPlan
    {
        double masterFrom = 1.0, masterTo = 1.0;
        std::vector<MixStep> steps;
    };
    MixPlan planMix (const juce::ValueTree& from, const juce::ValueTree& to) const;
    void applyMix (const MixPlan& plan, float t, juce::UndoManager* undo);

    bool hasScene (int slot) const;
    juce::String sceneName (int slot) const;
    juce::ValueTree snapshotMix() const;
    void storeScene (int slot);
    void recallScene (int slot, double bars);
    void recallScene (int slot);
    void tickScenes (double nowMs);
    void applyMix (const juce::ValueTree& from, const juce::ValueTree& to, float t, juce::UndoManager* undo);
    /** Abandons a recall in progress where it stands: a rig load must not receive the old rig's scene. */
    void stopSceneRecall();
    /** The high-resolution millisecond counter read by recalls and controller gestures (tests replace it). */
    std::function<double()> msNow { [] { return juce::Time::getMillisecondCounterHiRes(); } };

    // Macros
    /** Watches one hosted parameter while a macro is armed; called on whatever thread the product uses. */
    struct ParamWatch : juce::AudioProcessorParameter::Listener
    {
        ParamWatch (Engine& engine, const juce::String& uid, juce::AudioProcessorParameter* parameter);
        ~ParamWatch() override;
        void parameterValueChanged (int parameterIndex, float newValue) override;
        void parameterGestureChanged (int, bool) override {}

        Engine& engine;
        juce::String uid;
        juce::AudioProcessorParameter* parameter;

        JUCE_DECLARE_NON_COPYABLE (ParamWatch)
    };
    juce::ValueTree macroTree (int slot, bool create);
    float macroValue (int slot) const;
    juce::String macroName (int slot) const;
    juce::StringArray macroTargets (int slot) const;
    float targetValue (const juce::String& target) const;
    juce::String describeMacroTarget (const juce::String& target) const;
    void setMacro (int slot, float value, bool newStep);
    void macroEndsHere (int slot, bool atHundred);
    void armMacroMap (int slot);
    void macroCapture (const juce::String& target);
    /** Parameter `index` of the field's hosted product; null unless 0 <= index < its parameter count. */
    juce::AudioProcessorParameter* hostedParameter (const juce::String& uid, int index) const;
    /** Makes a capture heard during an undo or redo, which the undo manager could not record then (timer). */
    void finishDeferredCapture();
    int deferredMacro = 0;
    juce::String deferredTarget;

    // MIDI learn and controller
    void handleController (int channel, int controller, int value);
    void forget (const juce::String& target);
    juce::String describeTarget (const juce::String& target) const;
    void cancelLearn();
    /** The fixed layout on channel 13 (a controller no LINK binds); press = a button's rising edge. */
    void controllerCC (int controller, int value, bool press);
    /** The undo step each controller gesture last wrote into: a gesture joins only a step of its own. */
    juce::String controllerStepName, learnedStepName;

    // Controller file
    juce::MemoryBlock launchControlXL3Mode() const;

    /** The MIDI input callback: every message of every listened input (MIDI input threads). */
    void midiIn (const juce::String& port, const juce::MidiMessage& message);

    juce::File currentFile;
    std::function<void (const juce::String&)> onStatus;
    std::function<void (const juce::String&)> onFieldGone;
    juce::File lastTake;
    Maker& maker;
    PortHub& hub;
    juce::UndoManager undoManager { 30000, 50 };
    // Never assigned another tree: a load copies into it, so every listener stays on it.
    juce::ValueTree rigTree { rig::empty ("NEW RIG") };
    rig::RigIndex index { rigTree };
    Clock clock;
    Graph graph;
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
    std::shared_ptr<MixPlan> sceneMix;   // sceneFrom to sceneTo, planned when the recall begins
    int currentScene = 0;
    std::atomic<int> programRequest { -1 };

private:
    void dropFieldNode (const juce::String& uid, NodeID node);
    static bool isGateValue (const juce::Identifier& property);
    void pushGate (const juce::ValueTree& gate);
    juce::String fieldName (const juce::String& uid) const;
    void takeWindowForBlock (int numSamples) noexcept;
    void masterTakeTap (const juce::AudioBuffer<float>& buffer) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Engine)
};
} // namespace vesk::zanjara
