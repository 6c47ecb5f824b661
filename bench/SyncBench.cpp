// Graph sync timings: rigs of 8, 64, 256 and 1,024 fields of the test products, two gates each.
// Prints the time of a first sync, of a live property push and the sync after it, of a sync after
// adding and after removing one gate, of preparing again, how many render sequences each builds,
// and one build of the same graph by the engine's builder and by JUCE 7's AudioProcessorGraph.

#include "engine/Engine.h"
#include "support/BuildCounter.h"
#include "support/Shadow.h"
#include "support/TestDoubles.h"
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vesk::zanjara;
using vesk::test::TestMaker;
using vesk::test::TestPortHub;

namespace
{

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// Takes its own copy, so sorting leaves the caller's list in order. With an even count it returns
// the upper of the two middle values: 5 samples give index 2, 100 give index 50. A single slow
// sample hardly moves the result.
double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Adding n to a number of eleven hex digits and cutting the first one leaves ten digits,
// zero-padded: 1 gives "0000000001", 0x100003 gives "0000100003". Different non-negative n
// therefore give different ids of equal length.
juce::String uidFor (int n) { return juce::String::toHexString (0x10000000000LL + n).substring (1); }

// The null undo manager keeps these edits out of any undo history. The gate comes out switched on
// at full amount.
juce::ValueTree gateTree (const juce::String& uid, const juce::String& kind, const juce::String& src, const juce::String& dst)
{
    juce::ValueTree g (rig::GATE);
    g.setProperty (rig::uid, uid, nullptr).setProperty (rig::kind, kind, nullptr).setProperty (rig::src, src, nullptr)
        .setProperty (rig::dst, dst, nullptr).setProperty (rig::on, true, nullptr).setProperty (rig::amount, 1.0, nullptr);
    return g;
}

/** Instruments get MIDI from every input and go to the main out; effects take interface input 1. */
void writeRig (Engine& engine, int fields)
{
    // Instruments and effects alternate, so every rig size used here is half of each.
    static const char* products[][2] = { { "VESK BELL", "INSTRUMENT" }, { "VESK GAIN", "EFFECT" },
                                         { "VESK DRONE", "INSTRUMENT" }, { "VESK KEEPER", "EFFECT" } };
    // A ValueTree is a handle to shared data, so appending to these lists changes the engine's own
    // rig.
    auto fieldList = engine.rigTree.getChildWithName (rig::FIELDS);
    auto gateList = engine.rigTree.getChildWithName (rig::GATES);
    for (int i = 0; i < fields; ++i)
    {
        const auto& p = products[i % 4];
        // Field ids start at 1, and the two gates of each field start at 0x100000 and 0x200000.
        // Gates added later by measure start at 0x300000. With at most 1,024 fields these ranges
        // can't meet, so an id is never used twice.
        const auto uid = uidFor (i + 1);
        juce::ValueTree f (rig::FIELD);
        f.setProperty (rig::uid, uid, nullptr).setProperty (rig::product, p[0], nullptr).setProperty (rig::format, "VST3", nullptr)
            .setProperty (rig::kind, p[1], nullptr).setProperty (rig::on, true, nullptr).setProperty (rig::level, 1.0, nullptr);
        fieldList.appendChild (f, nullptr);
        const bool instrument = juce::String (p[1]) == "INSTRUMENT";
        gateList.appendChild (instrument ? gateTree (uidFor (0x100000 + i), rig::kMidi, rig::kAllMidiIn, "field:" + uid)
                                         : gateTree (uidFor (0x100000 + i), rig::kAudio, "in:1", "field:" + uid),
                              nullptr);
        gateList.appendChild (gateTree (uidFor (0x200000 + i), rig::kAudio, "field:" + uid, rig::kMain), nullptr);
    }
}

struct Figures
{
    // Times are medians in milliseconds.
    double firstSync = 0, push = 0, syncAfterPush = 0, addGate = 0, removeGate = 0, prepareAgain = 0, block = 0;
    double build = 0, juceBuild = 0;
    int buildsFirst = 0, buildsPush = 0, buildsAfterPush = 0, buildsAdd = 0, buildsRemove = 0, buildsLater = 0, buildsPrepare = 0;
    int nodes = 0, connections = 0;
    // Once true it stays true, so one push that leaves an update pending in any run marks the
    // whole rig size.
    bool pushPending = false;
};

/** JUCE 7's graph holding stand-ins of the same nodes and the same connections; one build of it. */
double juceBuildOf (const Graph& graph)
{
    using JuceGraph = juce::AudioProcessorGraph;
    // Nodes go in before connections, because a connection is refused when its nodes are absent.
    // The async updates only queue a rebuild, and no message loop runs here to carry it out, so
    // filling the graph builds nothing.
    JuceGraph mirror;
    mirror.setPlayConfigDetails (graph.getTotalNumInputChannels(), graph.getTotalNumOutputChannels(), 48000.0, 512);
    mirror.prepareToPlay (48000.0, 512);
    // Keeping the node ids lets the connections be copied over unchanged.
    for (const auto* node : graph.getNodes())
        mirror.addNode (std::make_unique<vesk::test::Shadow> (*node->getProcessor()), node->nodeID, JuceGraph::UpdateKind::async);
    for (const auto& c : graph.getConnections())
        mirror.addConnection (c, JuceGraph::UpdateKind::async);
    const auto t = nowMs();
    // The synchronous update makes the graph build inside this call, so the time covers the check
    // of the connections and one build.
    mirror.removeIllegalConnections (JuceGraph::UpdateKind::sync);
    const double ms = nowMs() - t;
    mirror.releaseResources();
    return ms;
}

// Each run starts with a fresh engine, and the samples of all runs are pooled before the median:
// 64 fields with 5 runs of 20 edits give 100 samples per kind of edit, but only 5 first syncs.
Figures measure (int fields, int runs, int edits, bool withJuce)
{
    Figures fig;
    std::vector<double> first, push, afterPush, add, remove, prepare, block, build, juceBuild;
    for (int run = 0; run < runs; ++run)
    {
        // The engine is built on the maker and the hub, so they are declared first and destroyed
        // after it.
        TestMaker maker;
        TestPortHub hub ({ "KEYS" }, { "SYNTH" });
        Engine engine (maker, hub);
        engine.prepareFor (48000.0);
        vesk::test::BuildCounter counter (engine.graph);

        writeRig (engine, fields);
        // Drops any sync the edits queued, so the call timed below is the one that does the work.
        engine.cancelPendingUpdate();
        counter.reset();
        auto t = nowMs();
        engine.sync();
        first.push_back (nowMs() - t);
        fig.buildsFirst = counter.builds();
        fig.nodes = engine.graph.getNumNodes();
        fig.connections = (int) engine.graph.getConnections().size();

        auto fieldList = engine.rigTree.getChildWithName (rig::FIELDS);
        auto gateList = engine.rigTree.getChildWithName (rig::GATES);
        for (int i = 0; i < edits; ++i)
        {
            counter.reset();
            t = nowMs();
            // A ValueTree tells its listeners only about a changed value, so each edit needs a new
            // level. With 8 fields, edit 8 returns to field 0 and sets 0.58 where edit 0 had set
            // 0.50.
            fieldList.getChild (i % fields).setProperty (rig::level, 0.5 + 0.01 * i, nullptr);
            push.push_back (nowMs() - t);
            fig.buildsPush = std::max (fig.buildsPush, counter.builds());
            // Read before the explicit sync below, while an update queued by the push would still
            // show.
            fig.pushPending = fig.pushPending || engine.isUpdatePending();

            counter.reset();
            t = nowMs();
            engine.sync();
            afterPush.push_back (nowMs() - t);
            fig.buildsAfterPush = counter.builds();

            // This field already has a gate to the main out, so the new one runs parallel to it
            // under its own id.
            gateList.appendChild (gateTree (uidFor (0x300000 + i), rig::kAudio, "field:" + uidFor (1 + i % fields), rig::kMain),
                                  nullptr);
            engine.cancelPendingUpdate();
            counter.reset();
            t = nowMs();
            engine.sync();
            add.push_back (nowMs() - t);
            fig.buildsAdd = counter.builds();

            // The last child is the gate just added, so each pass ends with two gates per field
            // again.
            gateList.removeChild (gateList.getNumChildren() - 1, nullptr);
            engine.cancelPendingUpdate();
            counter.reset();
            t = nowMs();
            engine.sync();
            remove.push_back (nowMs() - t);
            fig.buildsRemove = counter.builds();

            // A message loop running after the edits builds nothing more.
            counter.reset();
            vesk::test::BuildCounter::drain();
            fig.buildsLater = std::max (fig.buildsLater, counter.builds());
        }

        t = nowMs();
        // Times the build alone, without the engine's sync around it.
        engine.graph.rebuild();
        build.push_back (nowMs() - t);
        if (withJuce)
            juceBuild.push_back (juceBuildOf (engine.graph));

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < 50; ++i)
        {
            // The last block's output is still in the buffer and would otherwise come back as
            // input. Clearing it stays outside the timing.
            buffer.clear();
            t = nowMs();
            engine.processBlock (buffer, midi);
            block.push_back (nowMs() - t);
        }

        // The command line's road: prepare again after the load builds the graph at once.
        counter.reset();
        t = nowMs();
        engine.prepareFor (48000.0);
        prepare.push_back (nowMs() - t);
        fig.buildsPrepare = counter.builds();
        engine.cancelPendingUpdate();
    }
    fig.firstSync = median (first);
    fig.push = median (push);
    fig.syncAfterPush = median (afterPush);
    fig.addGate = median (add);
    fig.removeGate = median (remove);
    fig.prepareAgain = median (prepare);
    fig.block = median (block);
    fig.build = median (build);
    // An empty list means JUCE's build was skipped, and -1 keeps that apart from a very short
    // time.
    fig.juceBuild = juceBuild.empty() ? -1.0 : median (juceBuild);
    return fig;
}
} // namespace

int main (int argc, char** argv)
{
    // JUCE 7 builds in about cubic time: its build of the largest rig alone takes minutes.
    const bool juceAtLargest = ! (argc > 1 && juce::String (argv[1]) == "--quick");
    const juce::ScopedJuceInitialiser_GUI juce;
    std::printf ("graph sync, test products, two gates per field; median milliseconds (builds = render sequences built "
                 "by that step)\n");
    // The column widths match those of the row format below, so change both together.
    std::printf ("%6s %6s %6s | %10s %6s | %9s %6s | %10s %6s | %9s %6s | %9s %6s | %5s | %9s %6s | %8s || %9s | %10s\n",
                 "fields", "nodes", "wires", "first sync", "builds", "live push", "builds", "sync after", "builds", "add gate",
                 "builds", "rm gate", "builds", "later", "prepare", "builds", "block", "one build", "JUCE build");
    bool pushNeverPending = true;
    for (const auto& [fields, runs, edits] : { std::tuple { 8, 5, 20 }, std::tuple { 64, 5, 20 }, std::tuple { 256, 3, 10 },
                                               std::tuple { 1024, 1, 5 } })
    {
        // Only the 1,024-field rig can lose its JUCE build, and only when --quick is the first
        // argument.
        const auto f = measure (fields, runs, edits, fields < 1024 || juceAtLargest);
        pushNeverPending = pushNeverPending && ! f.pushPending;
        std::printf ("%6d %6d %6d | %10.3f %6d | %9.4f %6d | %10.3f %6d | %9.3f %6d | %9.3f %6d | %5d | %9.3f %6d | %8.3f || "
                     "%9.3f | %10.3f\n",
                     fields, f.nodes, f.connections, f.firstSync, f.buildsFirst, f.push, f.buildsPush, f.syncAfterPush,
                     f.buildsAfterPush, f.addGate, f.buildsAdd, f.removeGate, f.buildsRemove, f.buildsLater, f.prepareAgain,
                     f.buildsPrepare, f.block, f.build, f.juceBuild);
        // Shows each row as soon as it is measured, since the next may take minutes.
        std::fflush (stdout);
    }
    std::printf ("a live push never scheduled a sync: %s\n", pushNeverPending ? "yes" : "NO");
    std::printf ("later: builds made once a message loop ran after the edits; prepare: preparing the engine again (the "
                 "command line's road)\n");
    std::printf ("one build: the engine's render-sequence build of the rig's graph; JUCE build: JUCE 7.0.5's "
                 "AudioProcessorGraph building the same nodes and connections (both precisions, as it does; -1 = not run)\n");
    return 0;
}
