/*
 * Keeps an editable graph of processors and plays it without the audio thread ever waiting for an
 * edit. Edits change the node list and two mirrored connection sets and mark the topology as
 * changed; they are heard only after rebuild has turned them into a new sequence. That sequence
 * passes to processBlock through the incoming slot, and the replaced one comes back through
 * retired to be freed elsewhere. A generation number, raised by each new prepare or release,
 * silences sequences built for older settings, so a prepare must be followed by a rebuild.
 */
#include "Graph.h"
#include "GraphIO.h"
#include "RenderSequence.h"
#include <algorithm>

namespace vesk::zanjara
{
Graph::Graph() = default;

Graph::~Graph()
{
    stopTimer();
    delete incoming.exchange (nullptr);
    delete retired.exchange (nullptr);
    // This pointer belongs to the audio thread and is not atomic, so no block may be running when
    // the graph is destroyed.
    delete playing;
    playing = nullptr;
}

int Graph::indexOf (NodeID id) const
{
    // The binary search relies on nodes being sorted by ID, which addNode keeps by inserting at
    // the lower bound.
    const auto it = std::lower_bound (nodes.begin(), nodes.end(), id, [] (const Node* n, NodeID x) { return n->nodeID < x; });
    return it != nodes.end() && (*it)->nodeID == id ? (int) std::distance (nodes.begin(), it) : -1;
}

Graph::Node* Graph::getNodeForId (NodeID id) const
{
    const int i = indexOf (id);
    return i >= 0 ? nodes.getUnchecked (i) : nullptr;
}

void Graph::ioChannels (Node& node) const
{
    if (auto* io = dynamic_cast<GraphIO*> (node.getProcessor()))
        io->setChannels (io->kind == GraphIO::Kind::input ? numIns : numOuts, rate, block);
}

Graph::Node::Ptr Graph::addNode (std::unique_ptr<juce::AudioProcessor> processor, NodeID id)
{
    if (processor == nullptr)
        return nullptr;
    // A default ID asks for the next free one. Explicit IDs raise lastNodeID too, so after adding
    // 40 the next automatic one is 41; removing nodes does not lower it.
    const NodeID use = id == NodeID() ? NodeID (lastNodeID.uid + 1) : id;
    const auto at = std::lower_bound (nodes.begin(), nodes.end(), use, [] (const Node* n, NodeID x) { return n->nodeID < x; });
    // An ID already in use is refused, and the processor passed in is destroyed with the
    // parameter.
    if (at != nodes.end() && (*at)->nodeID == use)
        return nullptr;
    if (lastNodeID < use)
        lastNodeID = use;
    Node::Ptr node (new Node (use, std::move (processor)));
    nodes.insert ((int) std::distance (nodes.begin(), at), node.get());
    ioChannels (*node);
    topologyChanged = true;
    return node;
}

Graph::Node::Ptr Graph::removeNode (NodeID id)
{
    const int i = indexOf (id);
    if (i < 0)
        return nullptr;
    // Done while the node is still listed, so that no connection is left naming a missing node.
    disconnectNode (id);
    topologyChanged = true;
    return nodes.removeAndReturn (i);
}

void Graph::clear()
{
    if (nodes.isEmpty() && bySource.empty())
        return;
    nodes.clear();
    bySource.clear();
    byDestination.clear();
    topologyChanged = true;
}

std::vector<Graph::Connection> Graph::getConnections() const
{
    return { bySource.begin(), bySource.end() };
}

bool Graph::isConnected (const Connection& c) const
{
    return bySource.count (c) != 0;
}

bool Graph::isConnected (NodeID source, NodeID destination) const
{
    // Finds the first connection between the two nodes whatever its channels; this needs the set
    // ordered by source node, then destination node, and only then by channel.
    const auto from = bySource.lower_bound ({ { source, 0 }, { destination, 0 } });
    return from != bySource.end() && from->source.nodeID == source && from->destination.nodeID == destination;
}

bool Graph::isConnectionLegal (const Connection& c) const
{
    const auto* source = getNodeForId (c.source.nodeID);
    const auto* dest = getNodeForId (c.destination.nodeID);
    const int sc = c.source.channelIndex, dc = c.destination.channelIndex;
    const bool sourceMidi = sc == midiChannelIndex, destMidi = dc == midiChannelIndex;
    // MIDI joins only MIDI and audio only audio. A source with two outputs accepts channels 0 and
    // 1, and a node never feeds itself.
    return source != nullptr && dest != nullptr && source != dest && sc >= 0 && dc >= 0 && sourceMidi == destMidi
        && (sourceMidi ? source->getProcessor()->producesMidi() : sc < source->getProcessor()->getTotalNumOutputChannels())
        && (destMidi ? dest->getProcessor()->acceptsMidi() : dc < dest->getProcessor()->getTotalNumInputChannels());
}

bool Graph::addConnection (const Connection& c)
{
    // The insert also rejects duplicates, so byDestination changes only together with bySource.
    // Circles are not checked here; hasCircleWith answers that separately.
    if (! isConnectionLegal (c) || ! bySource.insert (c).second)
        return false;
    byDestination.insert (c);
    topologyChanged = true;
    return true;
}

bool Graph::removeConnection (const Connection& c)
{
    if (bySource.erase (c) == 0)
        return false;
    byDestination.erase (c);
    topologyChanged = true;
    return true;
}

bool Graph::disconnectNode (NodeID id)
{
    // Collected first, because removing a connection while walking the set would invalidate the
    // iterator.
    std::vector<Connection> gone;
    for (auto it = bySource.lower_bound ({ { id, 0 }, { NodeID (0), 0 } }); it != bySource.end() && it->source.nodeID == id; ++it)
        gone.push_back (*it);
    for (auto it = byDestination.lower_bound ({ { NodeID (0), 0 }, { id, 0 } }); it != byDestination.end() && it->destination.nodeID == id; ++it)
        gone.push_back (*it);
    for (const auto& c : gone)
        removeConnection (c);
    return ! gone.empty();
}

bool Graph::isAnInputTo (NodeID source, NodeID destination) const
{
    std::vector<NodeID> stack { source };
    // Remembering the nodes already met ends the walk even when the connections form a circle.
    std::set<juce::uint32> seen { source.uid };
    while (! stack.empty())
    {
        const auto node = stack.back();
        stack.pop_back();
        for (auto it = bySource.lower_bound ({ { node, 0 }, { NodeID (0), 0 } }); it != bySource.end() && it->source.nodeID == node; ++it)
        {
            const auto next = it->destination.nodeID;
            if (next == destination)
                return true;
            if (seen.insert (next.uid).second)
                stack.push_back (next);
        }
    }
    return false;
}

bool Graph::hasCircleWith (const std::vector<Connection>& extra) const
{
    // Kahn's count over node indices: whatever never runs out of inputs sits on a circle.
    const int count = nodes.size();
    std::vector<int> waiting ((size_t) count, 0);
    std::vector<std::vector<int>> next ((size_t) count);
    auto note = [&] (const Connection& c)
    {
        const int s = indexOf (c.source.nodeID), d = indexOf (c.destination.nodeID);
        if (s < 0 || d < 0)
            return;
        // Parallel connections are noted once each on both sides: a stereo pair adds 2 to the wait
        // and two entries that later take it off again.
        next[(size_t) s].push_back (d);
        ++waiting[(size_t) d];
    };
    for (const auto& c : bySource)
        note (c);
    for (const auto& c : extra)
        note (c);
    std::vector<int> ready;
    for (int i = 0; i < count; ++i)
        if (waiting[(size_t) i] == 0)
            ready.push_back (i);
    int done = 0;
    while (! ready.empty())
    {
        const int n = ready.back();
        ready.pop_back();
        ++done;
        for (const int d : next[(size_t) n])
            if (--waiting[(size_t) d] == 0)
                ready.push_back (d);
    }
    // With A to B present and B to A as an extra, both wait for one input, none is ready, and 0 of
    // 2 are done: a circle.
    return done < count;
}

void Graph::setPlayConfigDetails (int ins, int outs, double sampleRate, int blockSize)
{
    numIns = juce::jmax (0, ins);
    numOuts = juce::jmax (0, outs);
    rate = sampleRate;
    block = blockSize;
    for (auto* node : nodes)
        ioChannels (*node);
    topologyChanged = true;
}

void Graph::prepareToPlay (double sampleRate, int blockSize)
{
    rate = sampleRate;
    block = blockSize;
    // Repeating the same settings changes nothing, so the current sequence plays on without a gap.
    if (prepared && sampleRate == preparedRate && blockSize == preparedBlock)
        return;
    prepared = true;
    preparedRate = sampleRate;
    preparedBlock = blockSize;
    // The playing sequence now carries an old generation, so the audio thread puts out silence
    // until rebuild delivers one for the new settings.
    liveGeneration.store (++generation);
    topologyChanged = true;
}

void Graph::releaseResources()
{
    prepared = false;
    liveGeneration.store (++generation);
    // A preparedFor of 0 marks a node that holds no prepared resources, so none is released twice.
    for (auto* node : nodes)
        if (node->preparedFor != 0)
        {
            node->getProcessor()->releaseResources();
            node->preparedFor = 0;
        }
    topologyChanged = true;
}

bool Graph::changedSinceBuild() const
{
    if (topologyChanged)
        return true;
    // A product can change its latency without any edit to the graph, and the sequence was built
    // for the old value.
    for (const auto* node : nodes)
        if (node->getProcessor()->getLatencySamples() != node->builtLatency)
            return true;
    return false;
}

void Graph::rebuild()
{
    // Unprepared, nothing can play: the audio thread stays silent until a prepare and a build.
    if (! prepared)
        return;
    for (auto* node : nodes)
    {
        // Nodes already prepared for this generation are left alone, so adding one field does not
        // reset the others while they sound.
        if (node->preparedFor == generation)
            continue;
        auto& processor = *node->getProcessor();
        // New settings: as JUCE's graph does, every node is released before it is prepared again.
        if (node->preparedFor != 0)
            processor.releaseResources();
        processor.setProcessingPrecision (juce::AudioProcessor::singlePrecision);
        processor.setRateAndBufferSizeDetails (preparedRate, preparedBlock);
        processor.prepareToPlay (preparedRate, preparedBlock);
        node->preparedFor = generation;
    }
    // Built only after every node is prepared, since preparing can change the latencies recorded
    // below.
    auto sequence = buildRenderSequence (*this, generation, preparedBlock);
    for (auto* node : nodes)
        node->builtLatency = node->getProcessor()->getLatencySamples();
    topologyChanged = false;
    ++builds;
    handOver (std::move (sequence));
}

void Graph::collect()
{
    delete retired.exchange (nullptr, std::memory_order_acq_rel);
}

void Graph::handOver (std::unique_ptr<RenderSequence> sequence)
{
    // Emptying the retired slot first lets the audio thread take the new sequence in its next
    // block.
    collect();
    // A sequence the audio thread never took is simply replaced.
    delete incoming.exchange (sequence.release(), std::memory_order_acq_rel);
    // What the audio thread gives back (and the nodes only it still holds) is freed on this thread soon.
    if (juce::MessageManager::existsAndIsCurrentThread())
        startTimer (100);
}

void Graph::timerCallback()
{
    collect();
    // While a sequence waits in either slot the timer keeps running, so one given back later is
    // still freed.
    if (incoming.load() == nullptr && retired.load() == nullptr)
        stopTimer();
}

// Audio thread.
void Graph::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept
{
    // The previous sequence goes back only into an empty slot, so the audio thread never frees one.
    if (retired.load (std::memory_order_acquire) == nullptr)
        if (auto* next = incoming.exchange (nullptr, std::memory_order_acq_rel))
        {
            // On the first hand-over playing is null, so the slot simply stays empty.
            retired.store (playing, std::memory_order_release);
            playing = next;
        }

    // Nothing to play, or a sequence from before the last prepare or release: both buffers are
    // cleared so that stale input does not pass through.
    if (playing == nullptr || playing->generation != liveGeneration.load (std::memory_order_relaxed))
    {
        audio.clear();
        midi.clear();
        return;
    }
    playing->perform (audio, midi, playHead);
}
} // namespace vesk::zanjara
