// The engine's own graph: what a built render sequence does with the sound and the MIDI.
#include "engine/Graph.h"
#include "engine/GraphIO.h"
#include "engine/Plumbing.h"
#include <gtest/gtest.h>
#include <functional>

namespace vesk::test
{
namespace
{
using zanjara::Graph;
using NodeID = Graph::NodeID;
using Connection = Graph::Connection;
// MIDI is wired like one more channel of a node, so a Connection says by its channel index whether
// it carries sound or MIDI.
constexpr int midiChannel = Graph::midiChannelIndex;

/** A node whose block is a function: ins and outs are mono buses. */
struct Fn : zanjara::Plumbing
{
    using Body = std::function<void (juce::AudioBuffer<float>&, juce::MidiBuffer&)>;
    // The bus counts and both MIDI flags are fixed here for the node's life, since the graph's
    // wiring checks and its build depend on them.
    Fn (int ins, int outs, bool midiIn, bool midiOut, Body b)
        : Plumbing (discrete (ins, outs)), body (std::move (b)), takes (midiIn), makes (midiOut)
    {
    }
    const juce::String getName() const override { return "FN"; }
    // The body works in place: the buffer it reads its inputs from is also the one it leaves its
    // outputs in.
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override { body (audio, midi); }
    bool acceptsMidi() const override { return takes; }
    bool producesMidi() const override { return makes; }
    Body body;
    bool takes, makes;
};

// A source without inputs. It overwrites its whole block, so anything left in the buffer by
// another node would not be heard.
std::unique_ptr<Fn> constant (float v)
{
    return std::make_unique<Fn> (0, 1, false, false, [v] (auto& a, auto&) { juce::FloatVectorOperations::fill (a.getWritePointer (0), v, a.getNumSamples()); });
}

// The gain is applied to the very buffer that brought the input. If another reader still needs
// that signal, the graph has to hand this node a copy.
std::unique_ptr<Fn> times (float k)
{
    return std::make_unique<Fn> (1, 1, false, false, [k] (auto& a, auto&) { a.applyGain (k); });
}

/** A graph with the interface's two outputs as node 2 (and two inputs as node 1), prepared at 512. */
struct PlayedGraph
{
    PlayedGraph()
    {
        graph.setPlayConfigDetails (2, 2, 48000.0, 512);
        graph.addNode (std::make_unique<zanjara::GraphIO> (zanjara::GraphIO::Kind::input), NodeID (1));
        graph.addNode (std::make_unique<zanjara::GraphIO> (zanjara::GraphIO::Kind::output), NodeID (2));
        // Preparing builds no sequence. Nodes and wires added afterwards are heard only once a
        // test has called rebuild().
        graph.prepareToPlay (48000.0, 512);
    }

    NodeID add (std::unique_ptr<juce::AudioProcessor> p) { return graph.addNode (std::move (p))->nodeID; }
    // A failed ASSERT leaves this helper but not the test that called it, so a refused wire is
    // reported and the test runs on without it.
    void wire (NodeID from, int fc, NodeID to, int tc) { ASSERT_TRUE (graph.addConnection ({ { from, fc }, { to, tc } })); }

    // The cleared buffer is both the interface's input and its output: nodes hear silence from
    // node 1, and what comes back is what reached node 2. More than 512 samples may be asked for.
    juce::AudioBuffer<float> play (int samples = 512)
    {
        juce::AudioBuffer<float> buffer (2, samples);
        buffer.clear();
        juce::MidiBuffer midi;
        graph.processBlock (buffer, midi);
        return buffer;
    }

    Graph graph;
};
} // namespace

TEST (Graph, SumsFansOutAndNeverLetsOneReaderSpoilAnother)
{
    PlayedGraph g;
    const auto one = g.add (constant (1.0f)), two = g.add (constant (2.0f)), four = g.add (constant (4.0f));
    // `one` feeds three readers; the doubler works in place, so the other two must get copies.
    const auto doubled = g.add (times (2.0f)), kept = g.add (times (1.0f));
    g.wire (one, 0, doubled, 0);
    g.wire (one, 0, kept, 0);
    g.wire (doubled, 0, NodeID (2), 0);
    g.wire (kept, 0, NodeID (2), 1);
    g.wire (one, 0, NodeID (2), 1);
    g.wire (two, 0, NodeID (2), 1);
    g.wire (four, 0, NodeID (2), 1);
    g.graph.rebuild();
    const auto out = g.play();
    EXPECT_EQ (out.getSample (0, 100), 2.0f);
    // The two terms of 1.0 come from `kept` and from `one` directly. If the doubler had worked on
    // a shared buffer, at least one of them would read 2.0 and the sum would pass 8.
    EXPECT_EQ (out.getSample (1, 100), 1.0f + 1.0f + 2.0f + 4.0f);
}

TEST (Graph, TheInterfaceInputReachesTheNodes)
{
    PlayedGraph g;
    const auto half = g.add (times (0.5f));
    g.wire (NodeID (1), 1, half, 0);
    g.wire (half, 0, NodeID (2), 0);
    g.graph.rebuild();
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    // Sound enters on the second input alone, so 0.8 * 0.5 = 0.4 on the first output proves that
    // the wire's channel number was followed.
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.8f, 512);
    juce::MidiBuffer midi;
    g.graph.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 7), 0.4f);
    // This channel held 0.8 when the block began. The graph has to clear an output nobody feeds,
    // or the input would leak straight through.
    EXPECT_EQ (buffer.getSample (1, 7), 0.0f) << "nothing wired to the second output";
}

TEST (Graph, TheRunningSequencePlaysUntilTheNextBuild)
{
    PlayedGraph g;
    EXPECT_EQ (g.play().getMagnitude (0, 512), 0.0f) << "nothing built yet";
    const auto one = g.add (constant (1.0f)), two = g.add (constant (2.0f));
    g.wire (one, 0, NodeID (2), 0);
    g.graph.rebuild();
    EXPECT_EQ (g.play().getSample (0, 0), 1.0f);

    g.wire (two, 0, NodeID (2), 0);
    // Removing the node also takes its wire away: after the rebuild below the output is 2.0, not
    // 1.0 + 2.0 = 3.0.
    g.graph.removeNode (one);
    EXPECT_TRUE (g.graph.changedSinceBuild());
    EXPECT_EQ (g.play().getSample (0, 0), 1.0f) << "the removed node plays on in the old sequence";
    g.graph.rebuild();
    EXPECT_EQ (g.play().getSample (0, 0), 2.0f);
    EXPECT_FALSE (g.graph.changedSinceBuild());
    // The two rebuild() calls count; preparing, editing and playing do not.
    EXPECT_EQ (g.graph.buildCount(), 2);
}

TEST (Graph, ABlockLongerThanPreparedIsPlayedInChunks)
{
    PlayedGraph g;
    int longest = 0;
    float next = 0.0f;
    // The counter runs on from call to call, so a chunk that was skipped, repeated or put in the
    // wrong place would show as a wrong number in the output.
    const auto ramp = g.add (std::make_unique<Fn> (0, 1, false, false, [&] (auto& a, auto&)
    {
        longest = juce::jmax (longest, a.getNumSamples());
        for (int i = 0; i < a.getNumSamples(); ++i)
            a.setSample (0, i, next++);
    }));
    g.wire (ramp, 0, NodeID (2), 0);
    g.graph.rebuild();
    // 1300 samples need at least three chunks, for instance 512 + 512 + 276. Samples 511 and 512
    // lie on both sides of the first seam, and 1299 is the very last.
    const auto out = g.play (1300);
    EXPECT_EQ (longest, 512);
    for (int i : { 0, 511, 512, 1299 })
        EXPECT_EQ (out.getSample (0, i), (float) i);
}

TEST (Graph, MidiIsMergedAndEveryReaderGetsItsOwn)
{
    PlayedGraph g;
    auto notes = [] (int note)
    {
        // The note number doubles as the sample position, so 40 comes before 50 in a merged buffer
        // by time, whatever order the wires were made in.
        return std::make_unique<Fn> (0, 0, false, true, [note] (auto&, auto& m) { m.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), note); });
    };
    std::vector<int> heardA, heardB;
    auto listener = [] (std::vector<int>& heard, bool eats)
    {
        return std::make_unique<Fn> (0, 0, true, false, [&heard, eats] (auto&, auto& m)
        {
            for (const auto meta : m)
                heard.push_back (meta.getMessage().getNoteNumber());
            // Emptying the buffer after reading is the MIDI counterpart of working in place: a
            // second reader of the same source must not find its notes gone.
            if (eats)
                m.clear();
        });
    };
    const auto low = g.add (notes (40)), high = g.add (notes (50));
    const auto a = g.add (listener (heardA, true)), b = g.add (listener (heardB, false));
    g.wire (low, midiChannel, a, midiChannel);
    g.wire (high, midiChannel, a, midiChannel);
    g.wire (low, midiChannel, b, midiChannel);
    g.graph.rebuild();
    g.play();
    EXPECT_EQ (heardA, (std::vector<int> { 40, 50 }));
    // The second listener keeps note 40 although the first one clears its buffer, and it does not
    // hear note 50, which was merged for the first one alone.
    EXPECT_EQ (heardB, (std::vector<int> { 40 }));
}

// Outside input (a rig file) may ask for anything; a circle wired by hand must neither hang nor crash.
TEST (Graph, ACircleIsFoundAndStillBuildsAndPlays)
{
    PlayedGraph g;
    const auto one = g.add (constant (1.0f)), a = g.add (times (1.0f)), b = g.add (times (1.0f));
    g.wire (one, 0, a, 0);
    g.wire (a, 0, b, 0);
    // An empty list asks about the wires as they stand. The next call asks the same with one wire
    // imagined on top, without adding it.
    EXPECT_FALSE (g.graph.hasCircleWith ({}));
    EXPECT_TRUE (g.graph.hasCircleWith ({ Connection { { b, 0 }, { a, 0 } } }));
    // There is no direct wire from `one` to `b`; the path through `a` counts as well.
    EXPECT_TRUE (g.graph.isAnInputTo (one, b));
    EXPECT_FALSE (g.graph.isAnInputTo (b, one));
    EXPECT_FALSE (g.graph.addConnection ({ { a, 0 }, { a, 0 } })) << "a node into itself";

    // The graph accepts this wire although it closes the circle a > b > a. addConnection() refuses
    // a node into itself but not a longer circle, so a caller who minds must ask hasCircleWith()
    // first.
    g.wire (b, 0, a, 0);
    g.wire (b, 0, NodeID (2), 0);
    g.graph.rebuild();
    const auto out = g.play();
    // Which of the two nodes runs first is left open, so the level is not checked, just that it is
    // a finite number.
    EXPECT_TRUE (std::isfinite (out.getSample (0, 0)));
}

TEST (Graph, IllegalConnectionsAreRefused)
{
    PlayedGraph g;
    const auto audio = g.add (times (1.0f));
    // This node takes and makes MIDI, so in the third and fourth cases below the fault can lie
    // only with the audio node's end of the wire.
    const auto midiOnly = g.add (std::make_unique<Fn> (0, 0, true, true, [] (auto&, auto&) {}));
    for (const Connection& c : { Connection { { audio, 1 }, { NodeID (2), 0 } },          // no such output
                                 Connection { { audio, 0 }, { NodeID (2), 2 } },          // no such input
                                 Connection { { audio, midiChannel }, { midiOnly, midiChannel } },   // no MIDI out
                                 Connection { { midiOnly, midiChannel }, { audio, 0 } },  // MIDI into audio
                                 Connection { { NodeID (99), 0 }, { audio, 0 } } })       // no such node
        EXPECT_FALSE (g.graph.addConnection (c)) << c.source.nodeID.uid << "." << c.source.channelIndex;
    // A refused connection must leave nothing behind in the graph's list.
    EXPECT_TRUE (g.graph.getConnections().empty());
}
} // namespace vesk::test
