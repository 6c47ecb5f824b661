/*
 * Builds small rigs for engine tests and looks inside the result. The add helpers write fields,
 * gates and ports straight into the engine's rigTree and none of them calls sync, so a test lays
 * out the tree, has the engine sync it, and then asks the lookups for nodes, wires and gate
 * reasons. Fields and gates are tied together by the uid text each helper returns. To hear audio,
 * prepare must run before render, since both work with blocks of 512 samples.
 */
#pragma once

#include "engine/Engine.h"
#include "engine/FieldNode.h"
#include "support/BuildCounter.h"
#include "support/TestDoubles.h"
#include <gtest/gtest.h>

namespace vesk::test
{
using zanjara::Engine;
namespace rig = zanjara::rig;
using NodeID = juce::AudioProcessorGraph::NodeID;
using Connection = juce::AudioProcessorGraph::Connection;

/** Counts syncs: every sync tells the port hub once which inputs to listen to. */
class CountingHub : public TestPortHub
{
public:
    using TestPortHub::TestPortHub;
    void listenTo (const juce::StringArray& names) override
    {
        ++listens;
        TestPortHub::listenTo (names);
    }
    // Nothing here resets it, so a test that wants the syncs of one step compares it with an
    // earlier reading.
    int listens = 0;
};

/** An engine over the test products, and a rig written straight into its tree. */
struct SyncRig
{
    SyncRig (juce::StringArray ins = { "KEYS" }, juce::StringArray outs = { "SYNTH" })
        : hub (std::move (ins), std::move (outs)), engine (maker, hub)
    {
    }

    juce::ValueTree fields() { return engine.rigTree.getChildWithName (rig::FIELDS); }
    juce::ValueTree gates() { return engine.rigTree.getChildWithName (rig::GATES); }

    // The added constant is a 1 followed by ten hex zeros, so the text has eleven digits and
    // dropping the first leaves the zero padding: n = 26 gives "1000000001a", then "000000001a".
    static juce::String uidFor (int n) { return juce::String::toHexString (0x10000000000LL + n).substring (1); }

    /** A product FIELD; its uid is n in hex, padded to ten digits (the next free number when n < 0). */
    juce::String addField (const juce::String& product, const juce::String& kind, int n = -1)
    {
        // An explicit n does not advance next, so a test that mixes both ways must choose numbers
        // the counter will not reach.
        const auto uid = uidFor (n >= 0 ? n : next++);
        juce::ValueTree f (rig::FIELD);
        f.setProperty (rig::uid, uid, nullptr)
            .setProperty (rig::product, product, nullptr)
            .setProperty (rig::format, "VST3", nullptr)
            .setProperty (rig::kind, kind, nullptr)
            .setProperty (rig::on, true, nullptr)
            .setProperty (rig::level, 1.0, nullptr);
        fields().appendChild (f, nullptr);
        return uid;
    }

    juce::String addBox (const juce::String& name, const juce::String& port, int channel = 0, int pair = 1)
    {
        const auto uid = addField (name, rig::kHardware);
        // addField has already written "VST3" as the format, so it is blanked here. Setting
        // properties on the returned tree reaches the rig because a ValueTree is a handle to
        // shared data.
        engine.field (uid).setProperty (rig::hwPort, port, nullptr).setProperty (rig::hwChannel, channel, nullptr)
            .setProperty (rig::hwPair, pair, nullptr).setProperty (rig::format, "", nullptr);
        return uid;
    }

    juce::String addGate (const juce::String& kind, const juce::String& src, const juce::String& dst, double amount = 1.0,
                          bool on = true)
    {
        // Gates share the counter with fields but start 0x800 higher: after one field next is 2,
        // so the first gate gets "0000000802".
        const auto uid = uidFor (0x800 + next++);
        juce::ValueTree g (rig::GATE);
        g.setProperty (rig::uid, uid, nullptr)
            .setProperty (rig::kind, kind, nullptr)
            .setProperty (rig::src, src, nullptr)
            .setProperty (rig::dst, dst, nullptr)
            .setProperty (rig::on, on, nullptr)
            .setProperty (rig::amount, amount, nullptr);
        gates().appendChild (g, nullptr);
        return uid;
    }

    juce::ValueTree gate (const juce::String& uid)
    {
        for (const auto& g : gates())
            if (g[rig::uid].toString() == uid)
                return g;
        // An invalid tree, which a test can tell apart with isValid().
        return {};
    }

    void addPort (const juce::String& dir, const juce::String& name, bool on, bool clock = false)
    {
        juce::ValueTree p (rig::PORT);
        p.setProperty (rig::dir, dir, nullptr).setProperty (rig::name, name, nullptr).setProperty (rig::on, on, nullptr);
        // The property is left out altogether when false, so a plain port has no clock entry.
        if (clock)
            p.setProperty (rig::clock, true, nullptr);
        engine.rigTree.getChildWithName (rig::PORTS).appendChild (p, nullptr);
    }

    /** Prepares the engine as an interface with these channel counts would (0 inputs: none). */
    void prepare (int ins = 2, int outs = 2, double rate = 48000.0)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (ins > 0 ? juce::AudioChannelSet::discreteChannels (ins) : juce::AudioChannelSet::disabled());
        layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (outs));
        // The layout has to be accepted before the rate, the block size and prepareToPlay follow,
        // because the channel counts used by render come from it.
        EXPECT_TRUE (engine.setBusesLayout (layout));
        engine.setRateAndBufferSizeDetails (rate, 512);
        engine.prepareToPlay (rate, 512);
    }

    /** Runs blocks with a constant input on every interface channel; returns the last block. */
    juce::AudioBuffer<float> render (float input = 0.0f, int blocks = 1)
    {
        // One buffer carries input and output, so it needs the larger count: 2 inputs and 8
        // outputs make 8 channels.
        const int channels = juce::jmax (engine.getTotalNumInputChannels(), engine.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, 512);
        for (int b = 0; b < blocks; ++b)
        {
            // processBlock leaves its output in the same buffer, so each round has to wipe it and
            // write the input again.
            buffer.clear();
            for (int c = 0; c < engine.getTotalNumInputChannels(); ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), input, 512);
            juce::MidiBuffer midi;
            engine.processBlock (buffer, midi);
        }
        return buffer;
    }

    // at() throws for a uid without a node, which fails the test; node() is the lookup for fields
    // that may be missing.
    NodeID nodeOf (const juce::String& fieldUid) const { return engine.fieldNodes.at (fieldUid).node; }
    NodeID gateNode (const juce::String& gateUid) const { return engine.gateNodes.at (gateUid).node; }

    bool connected (NodeID from, int fromChannel, NodeID to, int toChannel) const
    {
        return engine.graph.isConnected (Connection { { from, fromChannel }, { to, toChannel } });
    }

    /** The connections that touch a node, as "from.ch>to.ch" texts. */
    juce::StringArray wiresOf (NodeID node) const
    {
        juce::StringArray out;
        for (const auto& c : engine.graph.getConnections())
            if (c.source.nodeID == node || c.destination.nodeID == node)
                out.add (juce::String (c.source.nodeID.uid) + "." + juce::String (c.source.channelIndex) + ">"
                         + juce::String (c.destination.nodeID.uid) + "." + juce::String (c.destination.channelIndex));
        return out;
    }

    juce::String reason (const juce::String& gateUid) const
    {
        const auto it = engine.gateReasons.find (gateUid);
        return it != engine.gateReasons.end() ? it->second : juce::String();
    }

    zanjara::FieldNode* node (const juce::String& fieldUid) const { return engine.fieldNode (fieldUid); }

    TestProduct* product (const juce::String& fieldUid) const
    {
        auto* f = node (fieldUid);
        // Null both when the field has no node and when its inner processor is some other type.
        return f != nullptr ? dynamic_cast<TestProduct*> (f->inner.get()) : nullptr;
    }

    template <typename T>
    T* processorOf (NodeID id) const
    {
        auto* n = engine.graph.getNodeForId (id);
        return n != nullptr ? dynamic_cast<T*> (n->getProcessor()) : nullptr;
    }

    TestMaker maker;
    // Maker and hub stay above engine: members are built in declaration order and destroyed in
    // reverse, so both exist for the whole life of the engine that is given them.
    CountingHub hub;
    Engine engine;
    int next = 1;
};
} // namespace vesk::test
