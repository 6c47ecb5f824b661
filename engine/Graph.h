#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace vesk::zanjara
{
class RenderSequence;

/** The engine's processing graph: nodes by id with their processors, and the connections between
    their channels. Editing it never builds anything: rebuild() makes the render sequence in one
    pass over the nodes and connections and hands it to the audio thread in one exchange, while
    the audio thread keeps playing the sequence it has until then. */
class Graph : private juce::Timer
{
public:
    using NodeID = juce::AudioProcessorGraph::NodeID;
    using NodeAndChannel = juce::AudioProcessorGraph::NodeAndChannel;
    using Connection = juce::AudioProcessorGraph::Connection;
    static constexpr int midiChannelIndex = juce::AudioProcessorGraph::midiChannelIndex;

    /** One node: its id and the processor it owns. */
    class Node : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Node>;

        const NodeID nodeID;
        juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }

    private:
        friend class Graph;
        Node (NodeID id, std::unique_ptr<juce::AudioProcessor> p) : nodeID (id), processor (std::move (p)) {}

        std::unique_ptr<juce::AudioProcessor> processor;
        int preparedFor = 0;   // the settings generation the processor was last prepared with; 0 = none
        int builtLatency = 0;  // its latency when the running sequence was built

        JUCE_DECLARE_NON_COPYABLE (Node)
    };

    Graph();
    ~Graph() override;

    // Nodes
    const juce::ReferenceCountedArray<Node>& getNodes() const noexcept { return nodes; }
    int getNumNodes() const noexcept { return nodes.size(); }
    Node* getNodeForId (NodeID id) const;
    /** The node's place in getNodes(), which is sorted by id; -1 when there is no such node. */
    int indexOf (NodeID id) const;
    /** Adds a processor under a free id (or the id given); null when it is null or the id is taken. */
    Node::Ptr addNode (std::unique_ptr<juce::AudioProcessor> processor, NodeID id = {});
    Node::Ptr removeNode (NodeID id);
    void clear();

    // Connections
    std::vector<Connection> getConnections() const;
    bool isConnected (const Connection& c) const;
    bool isConnected (NodeID source, NodeID destination) const;
    /** Both nodes exist, the channels exist on them and both ends are audio or both MIDI. */
    bool isConnectionLegal (const Connection& c) const;
    bool addConnection (const Connection& c);
    bool removeConnection (const Connection& c);
    bool disconnectNode (NodeID id);
    /** True when sound or MIDI of `source` reaches `destination` through the connections. */
    bool isAnInputTo (NodeID source, NodeID destination) const;
    /** True when the connections, with `extra` added, would run in a circle somewhere. */
    bool hasCircleWith (const std::vector<Connection>& extra) const;

    /** Connection's own order: by source node first. */
    using BySource = std::set<Connection>;
    /** By destination node and channel, then source. */
    struct DestinationFirst
    {
        bool operator() (const Connection& a, const Connection& b) const noexcept
        {
            return std::tie (a.destination.nodeID, a.destination.channelIndex, a.source.nodeID, a.source.channelIndex)
                 < std::tie (b.destination.nodeID, b.destination.channelIndex, b.source.nodeID, b.source.channelIndex);
        }
    };
    using ByDestination = std::set<Connection, DestinationFirst>;
    const BySource& connectionsFrom() const noexcept { return bySource; }
    const ByDestination& connectionsInto() const noexcept { return byDestination; }

    // Play
    void setPlayConfigDetails (int numInputs, int numOutputs, double sampleRate, int blockSize);
    int getTotalNumInputChannels() const noexcept { return numIns; }
    int getTotalNumOutputChannels() const noexcept { return numOuts; }
    void setPlayHead (juce::AudioPlayHead* head) noexcept { playHead = head; }
    /** Stores the rate and block size the next build prepares its nodes with; builds nothing. */
    void prepareToPlay (double sampleRate, int blockSize);
    /** Releases every node and silences the audio thread. */
    void releaseResources();
    /** True when nodes or connections changed, or a node's latency, since the running sequence was built. */
    bool changedSinceBuild() const;
    /** Prepares the nodes not yet prepared, builds the render sequence and hands it over (message thread). */
    void rebuild();
    int buildCount() const noexcept { return builds; }

    /** Audio thread: takes a newly built sequence, if one waits, and renders the block through it. */
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept;

private:
    void timerCallback() override;
    void handOver (std::unique_ptr<RenderSequence> sequence);
    void collect();
    void ioChannels (Node& node) const;

    juce::ReferenceCountedArray<Node> nodes;   // sorted by id
    BySource bySource;
    ByDestination byDestination;
    NodeID lastNodeID;
    int numIns = 0, numOuts = 0;
    double rate = 0.0;
    int block = 0;
    juce::AudioPlayHead* playHead = nullptr;
    bool topologyChanged = true;
    int builds = 0;

    // Settings generation: bumped by every prepare with new settings and by every release; a
    // sequence plays only while the generation it was built for is the current one.
    int generation = 0;
    bool prepared = false;
    double preparedRate = 0.0;
    int preparedBlock = 0;
    std::atomic<int> liveGeneration { 0 };

    // The exchange: `incoming` holds a built sequence the audio thread has not taken, `retired`
    // the one it played before, handed back for the message thread to free.
    std::atomic<RenderSequence*> incoming { nullptr };
    std::atomic<RenderSequence*> retired { nullptr };
    RenderSequence* playing = nullptr;   // audio thread only

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Graph)
};
} // namespace vesk::zanjara
