#include "GraphIO.h"
#include "RenderSequence.h"

namespace vesk::zanjara
{
namespace
{
using Step = RenderSequence::Step;
using Kind = Step::Kind;

/** One connection between node indices, with the output slot it reads. */
struct Edge
{
    int source = 0, sourceChannel = 0, destination = 0, destinationChannel = 0, slot = 0;
};

/** Buffer numbers handed out from a free list, so a build needs only as many as play at once. */
struct Pool
{
    int take()
    {
        if (free.empty())
            return count++;
        const int b = free.back();
        free.pop_back();
        return b;
    }
    void give (int b) { free.push_back (b); }

    std::vector<int> free;
    int count = 0;
};

class Builder
{
public:
    Builder (const Graph& g, RenderSequence& s) : graph (g), sequence (s) {}

    void build()
    {
        indexNodes();
        collectEdges();
        order();
        findLastReaders();
        for (const int node : ordered)
            renderNode (node);
    }

    int audioBuffers() const { return audio.count; }
    int midiBuffers() const { return midi.count; }

private:
    const Graph& graph;
    RenderSequence& sequence;

    std::vector<juce::AudioProcessor*> processors;
    std::vector<int> ins, outs, slotBase;
    std::vector<Edge> edges;                 // grouped by destination node and channel, sources in id order
    std::vector<int> edgesInto;              // first edge into each node; one more entry at the end
    std::vector<int> outgoingFrom;           // running count of edges leaving the nodes before each
    std::vector<int> ordered, position;
    std::vector<int> lastReader, readsAtLast, readsLeft, bufferOf, delays;
    std::vector<bool> isMidiSlot;
    std::vector<int> releaseAudio, releaseMidi;   // buffers free again once the node has run
    Pool audio, midi;

    void indexNodes()
    {
        const auto& nodes = graph.getNodes();
        const int count = nodes.size();
        processors.resize ((size_t) count);
        ins.resize ((size_t) count);
        outs.resize ((size_t) count);
        slotBase.resize ((size_t) count + 1);
        int slots = 0;
        for (int i = 0; i < count; ++i)
        {
            processors[(size_t) i] = nodes.getUnchecked (i)->getProcessor();
            ins[(size_t) i] = processors[(size_t) i]->getTotalNumInputChannels();
            outs[(size_t) i] = processors[(size_t) i]->getTotalNumOutputChannels();
            slotBase[(size_t) i] = slots;
            slots += outs[(size_t) i] + 1;   // every audio output, then the MIDI output
        }
        slotBase[(size_t) count] = slots;
        isMidiSlot.assign ((size_t) slots, false);
        for (int i = 0; i < count; ++i)
            isMidiSlot[(size_t) (slotBase[(size_t) i + 1] - 1)] = true;
        lastReader.assign ((size_t) slots, -1);
        readsAtLast.assign ((size_t) slots, 0);
        readsLeft.assign ((size_t) slots, 0);
        bufferOf.assign ((size_t) slots, -1);
        delays.assign ((size_t) count, 0);
    }

    int slotOf (int node, int channel) const
    {
        return channel == Graph::midiChannelIndex ? slotBase[(size_t) node + 1] - 1 : slotBase[(size_t) node] + channel;
    }

    void collectEdges()
    {
        const int count = (int) processors.size();
        edges.reserve (graph.connectionsInto().size());
        for (const auto& c : graph.connectionsInto())
        {
            const int s = graph.indexOf (c.source.nodeID), d = graph.indexOf (c.destination.nodeID);
            const int sc = c.source.channelIndex, dc = c.destination.channelIndex;
            const bool midiEnds = sc == Graph::midiChannelIndex && dc == Graph::midiChannelIndex;
            // What a processor no longer offers (its channels changed after it was connected) carries nothing.
            const bool audioEnds = sc >= 0 && dc >= 0 && s >= 0 && d >= 0 && sc < outs[(size_t) s] && dc < ins[(size_t) d];
            if (s < 0 || d < 0 || s == d || ! (midiEnds || audioEnds))
                continue;
            edges.push_back ({ s, sc, d, dc, slotOf (s, sc) });
        }
        edgesInto.assign ((size_t) count + 1, 0);
        for (const auto& e : edges)
            ++edgesInto[(size_t) e.destination + 1];
        for (int i = 0; i < count; ++i)
            edgesInto[(size_t) i + 1] += edgesInto[(size_t) i];

        outgoingFrom.assign ((size_t) count + 1, 0);
        for (const auto& e : edges)
            ++outgoingFrom[(size_t) e.source + 1];
        for (int i = 0; i < count; ++i)
            outgoingFrom[(size_t) i + 1] += outgoingFrom[(size_t) i];
    }

    // A topological order, pulled depth first from the nodes nothing reads (the main out first):
    // each node comes right after what feeds it, so a buffer is read soon after it is written and
    // few buffers are alive at once. A road back to a node still open is a circle, which the engine
    // never wires: that source is heard as silence.
    void order()
    {
        const int count = (int) processors.size();
        std::vector<juce::uint8> state ((size_t) count, 0);   // 0 not seen, 1 open, 2 placed
        std::vector<std::pair<int, int>> stack;                 // node, its next edge to follow
        ordered.clear();
        ordered.reserve ((size_t) count);
        const auto pull = [&] (int root)
        {
            if (state[(size_t) root] != 0)
                return;
            state[(size_t) root] = 1;
            stack.push_back ({ root, edgesInto[(size_t) root] });
            while (! stack.empty())
            {
                auto& [node, next] = stack.back();
                if (next < edgesInto[(size_t) node + 1])
                {
                    const int source = edges[(size_t) next++].source;
                    if (state[(size_t) source] == 0)
                    {
                        state[(size_t) source] = 1;
                        stack.push_back ({ source, edgesInto[(size_t) source] });
                    }
                    continue;
                }
                state[(size_t) node] = 2;
                ordered.push_back (node);
                stack.pop_back();
            }
        };
        for (int i = 0; i < count; ++i)
            if (outgoingFrom[(size_t) i] == outgoingFrom[(size_t) i + 1])
                pull (i);
        for (int i = 0; i < count; ++i)
            pull (i);
        position.assign ((size_t) count, 0);
        for (int p = 0; p < count; ++p)
            position[(size_t) ordered[(size_t) p]] = p;
    }

    bool rendersBefore (const Edge& e) const { return position[(size_t) e.source] < position[(size_t) e.destination]; }

    // Each output's last reader in one pass: a reader may take the buffer over when nobody reads it after.
    void findLastReaders()
    {
        for (const auto& e : edges)
        {
            if (! rendersBefore (e))
                continue;
            const int p = position[(size_t) e.destination];
            auto& last = lastReader[(size_t) e.slot];
            if (p > last)
            {
                last = p;
                readsAtLast[(size_t) e.slot] = 1;
            }
            else if (p == last)
            {
                ++readsAtLast[(size_t) e.slot];
            }
            ++readsLeft[(size_t) e.slot];
        }
    }

    /** Whether another input, of this node or of a later one, still reads the slot. */
    bool neededElsewhere (int slot, int p) const
    {
        return lastReader[(size_t) slot] > p || readsAtLast[(size_t) slot] > 1;
    }

    void emit (Kind kind, int from, int to) { sequence.steps.push_back ({ kind, from, to, 0, 0, nullptr }); }

    void delay (int buffer, int samples)
    {
        sequence.steps.push_back ({ Kind::delay, (int) sequence.delayLengths.size(), buffer, 0, 0, nullptr });
        sequence.delayLengths.push_back (samples);
    }

    /** Marks one read of the slot done; the last read lets its buffer go once the node has run. */
    void consumed (int slot)
    {
        if (--readsLeft[(size_t) slot] == 0)
            letGo (slot);
    }

    void letGo (int slot)
    {
        if (bufferOf[(size_t) slot] >= 0)
            (isMidiSlot[(size_t) slot] ? releaseMidi : releaseAudio).push_back (bufferOf[(size_t) slot]);
        bufferOf[(size_t) slot] = -1;
    }

    /** The buffer an input reads: the sources summed, each delayed up to the latest one's latency. */
    int inputBuffer (int from, int to, int p, int maxLatency, bool isMidi)
    {
        auto& pool = isMidi ? midi : audio;
        const auto copyKind = isMidi ? Kind::midiCopy : Kind::copy;
        const auto addKind = isMidi ? Kind::midiAdd : Kind::add;
        const auto lateBy = [&] (const Edge& e) { return isMidi ? 0 : maxLatency - delays[(size_t) e.source]; };

        int taken = -1, result = -1;
        for (int k = from; k < to && taken < 0; ++k)
        {
            const auto& e = edges[(size_t) k];
            if (rendersBefore (e) && ! neededElsewhere (e.slot, p))
            {
                // This input is the source's only remaining reader: sum into its buffer in place.
                taken = k;
                result = bufferOf[(size_t) e.slot];
                bufferOf[(size_t) e.slot] = -1;
                if (lateBy (e) > 0)
                    delay (result, lateBy (e));
            }
        }
        if (taken < 0)
        {
            result = pool.take();
            const bool any = from < to && rendersBefore (edges[(size_t) from]);
            if (any)
            {
                emit (copyKind, bufferOf[(size_t) edges[(size_t) from].slot], result);
                if (lateBy (edges[(size_t) from]) > 0)
                    delay (result, lateBy (edges[(size_t) from]));
                taken = from;
            }
            else
            {
                emit (isMidi ? Kind::midiClear : Kind::clear, 0, result);
            }
        }
        for (int k = from; k < to; ++k)
        {
            const auto& e = edges[(size_t) k];
            if (! rendersBefore (e))
                continue;
            if (k != taken)
            {
                int source = bufferOf[(size_t) e.slot];
                if (lateBy (e) > 0)
                {
                    const int late = pool.take();
                    emit (Kind::copy, source, late);
                    delay (late, lateBy (e));
                    source = late;
                    pool.give (late);   // free again once added: nothing of this node takes it before
                }
                emit (addKind, source, result);
            }
            consumed (e.slot);
        }
        return result;
    }

    void renderNode (int node)
    {
        const int p = position[(size_t) node];
        auto* processor = processors[(size_t) node];
        const int numIns = ins[(size_t) node], numOuts = outs[(size_t) node];
        const int first = edgesInto[(size_t) node], last = edgesInto[(size_t) node + 1];
        releaseAudio.clear();
        releaseMidi.clear();

        int maxLatency = 0;
        for (int k = first; k < last; ++k)
            maxLatency = juce::jmax (maxLatency, delays[(size_t) edges[(size_t) k].source]);

        const int channelsAt = (int) sequence.channels.size();
        int k = first;
        for (int c = 0; c < numIns; ++c)
        {
            const int from = k;
            while (k < last && edges[(size_t) k].destinationChannel == c)
                ++k;
            const int b = inputBuffer (from, k, p, maxLatency, false);
            sequence.channels.push_back (b);
            if (c >= numOuts)
                releaseAudio.push_back (b);   // an input-only channel: nobody reads what the node leaves there
        }
        for (int c = numIns; c < numOuts; ++c)
        {
            const int b = audio.take();
            emit (Kind::clear, 0, b);
            sequence.channels.push_back (b);
        }
        while (k < last && edges[(size_t) k].destinationChannel != Graph::midiChannelIndex)
            ++k;
        const int midiBuffer = inputBuffer (k, last, p, maxLatency, true);

        const auto* io = dynamic_cast<const GraphIO*> (processor);
        const auto kind = io == nullptr ? Kind::process : io->kind == GraphIO::Kind::input ? Kind::audioIn : Kind::audioOut;
        sequence.steps.push_back ({ kind, 0, midiBuffer, channelsAt, juce::jmax (numIns, numOuts), processor });
        sequence.nodes.push_back (graph.getNodes()[node]);
        delays[(size_t) node] = maxLatency + processor->getLatencySamples();

        for (int c = 0; c < numOuts; ++c)
        {
            const int slot = slotOf (node, c);
            bufferOf[(size_t) slot] = sequence.channels[(size_t) (channelsAt + c)];
            if (readsLeft[(size_t) slot] == 0)
                letGo (slot);
        }
        const int midiSlot = slotOf (node, Graph::midiChannelIndex);
        if (processor->producesMidi() && readsLeft[(size_t) midiSlot] > 0)
            bufferOf[(size_t) midiSlot] = midiBuffer;
        else
            releaseMidi.push_back (midiBuffer);

        for (const int b : releaseAudio)
            audio.give (b);
        for (const int b : releaseMidi)
            midi.give (b);
    }
};
} // namespace

std::unique_ptr<RenderSequence> buildRenderSequence (const Graph& graph, int generation, int blockSize)
{
    auto sequence = std::make_unique<RenderSequence>();
    sequence->generation = generation;
    Builder builder (graph, *sequence);
    builder.build();
    sequence->allocate (blockSize, builder.audioBuffers(), builder.midiBuffers(),
                        juce::jmax (1, graph.getTotalNumInputChannels(), graph.getTotalNumOutputChannels()));
    return sequence;
}
} // namespace vesk::zanjara
