// Graph sync timings: rigs of 8, 64 and 256 fields of the test products, two gates each.
// Prints the time of a first sync, of a live property push and the sync after it, of a sync after
// adding and after removing one gate, and how many render sequences each builds.

#include "engine/Engine.h"
#include "support/BuildCounter.h"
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
using NodeID = juce::AudioProcessorGraph::NodeID;

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

juce::String uidFor (int n) { return juce::String::toHexString (0x10000000000LL + n).substring (1); }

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
    static const char* products[][2] = { { "VESK BELL", "INSTRUMENT" }, { "VESK GAIN", "EFFECT" },
                                         { "VESK DRONE", "INSTRUMENT" }, { "VESK KEEPER", "EFFECT" } };
    auto fieldList = engine.rigTree.getChildWithName (rig::FIELDS);
    auto gateList = engine.rigTree.getChildWithName (rig::GATES);
    for (int i = 0; i < fields; ++i)
    {
        const auto& p = products[i % 4];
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
    double firstSync = 0, push = 0, syncAfterPush = 0, addGate = 0, removeGate = 0, prepareAgain = 0, block = 0, bareBuild = 0;
    int buildsPrepare = 0;
    int buildsFirst = 0, buildsPush = 0, buildsAfterPush = 0, buildsAdd = 0, buildsRemove = 0, deferred = 0;
    int nodes = 0, connections = 0;
    bool pushPending = false;
};

Figures measure (int fields, int runs, int edits)
{
    Figures fig;
    std::vector<double> first, push, afterPush, add, remove, prepare, block, bare;
    for (int run = 0; run < runs; ++run)
    {
        TestMaker maker;
        TestPortHub hub ({ "KEYS" }, { "SYNTH" });
        Engine engine (maker, hub);
        engine.prepareFor (48000.0);
        vesk::test::BuildCounter counter (engine.graph);

        writeRig (engine, fields);
        engine.cancelPendingUpdate();
        counter.reset();
        auto t = nowMs();
        engine.sync();
        first.push_back (nowMs() - t);
        fig.buildsFirst = counter.builds();
        engine.cancelPendingUpdate();
        counter.reset();
        vesk::test::BuildCounter::drain();
        fig.deferred = counter.builds();
        fig.nodes = engine.graph.getNumNodes();
        fig.connections = (int) engine.graph.getConnections().size();

        auto fieldList = engine.rigTree.getChildWithName (rig::FIELDS);
        auto gateList = engine.rigTree.getChildWithName (rig::GATES);
        for (int i = 0; i < edits; ++i)
        {
            counter.reset();
            t = nowMs();
            fieldList.getChild (i % fields).setProperty (rig::level, 0.5 + 0.01 * i, nullptr);
            push.push_back (nowMs() - t);
            fig.buildsPush = std::max (fig.buildsPush, counter.builds());
            fig.pushPending = fig.pushPending || engine.isUpdatePending();

            counter.reset();
            t = nowMs();
            engine.sync();
            afterPush.push_back (nowMs() - t);
            fig.buildsAfterPush = counter.builds();

            gateList.appendChild (gateTree (uidFor (0x300000 + i), rig::kAudio, "field:" + uidFor (1 + i % fields), rig::kMain),
                                  nullptr);
            engine.cancelPendingUpdate();
            counter.reset();
            t = nowMs();
            engine.sync();
            add.push_back (nowMs() - t);
            fig.buildsAdd = counter.builds();

            gateList.removeChild (gateList.getNumChildren() - 1, nullptr);
            engine.cancelPendingUpdate();
            counter.reset();
            t = nowMs();
            engine.sync();
            remove.push_back (nowMs() - t);
            fig.buildsRemove = counter.builds();
            vesk::test::BuildCounter::drain();
        }

        // What JUCE alone takes to build this graph's render sequence, without any of the sync's own work.
        t = nowMs();
        engine.graph.removeIllegalConnections (juce::AudioProcessorGraph::UpdateKind::sync);
        bare.push_back (nowMs() - t);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < 50; ++i)
        {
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
    fig.bareBuild = median (bare);
    return fig;
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::printf ("graph sync, test products, two gates per field; median milliseconds (builds = render sequences built "
                 "at once by that step)\n");
    std::printf ("%6s %6s %6s | %10s %6s | %10s %6s | %10s %6s | %10s %6s | %10s %6s | %8s | %10s | %9s %6s | %8s\n",
                 "fields", "nodes", "wires", "first sync", "builds", "live push", "builds", "sync after", "builds", "add gate",
                 "builds", "rm gate", "builds", "deferred", "bare build", "prepare", "builds", "block");
    bool pushNeverPending = true;
    // JUCE 7 builds a render sequence in far more than linear time: the big rig is measured fewer times.
    for (const auto& [fields, runs, edits] : { std::tuple { 8, 3, 20 }, std::tuple { 64, 3, 10 }, std::tuple { 256, 1, 2 } })
    {
        const auto f = measure (fields, runs, edits);
        pushNeverPending = pushNeverPending && ! f.pushPending;
        std::printf ("%6d %6d %6d | %10.3f %6d | %10.4f %6d | %10.3f %6d | %10.3f %6d | %10.3f %6d | %8d | %10.3f | %9.2f %6d | "
                     "%8.3f\n",
                     fields, f.nodes, f.connections, f.firstSync, f.buildsFirst, f.push, f.buildsPush, f.syncAfterPush,
                     f.buildsAfterPush, f.addGate, f.buildsAdd, f.removeGate, f.buildsRemove, f.deferred, f.bareBuild,
                     f.prepareAgain, f.buildsPrepare, f.block);
        std::fflush (stdout);
    }
    std::printf ("a live push never scheduled a sync: %s\n", pushNeverPending ? "yes" : "NO");
    std::printf ("bare build: one render-sequence build of the same graph by JUCE alone; prepare: preparing the "
                 "engine again (the command line's road), with the builds it makes\n");
    std::printf ("deferred: builds JUCE 7's own pending update makes later, once a message loop runs, after a sync "
                 "that changed the graph\n");
    return 0;
}
