/*
 * Covers the engine as an audio processor: its starting state, preparation, block processing, bus
 * layouts, tempo clock and teardown. Most tests share a fixture with a fresh engine on test
 * doubles, and those that process audio call prepareFor first. The lifetime test manages its own
 * engine, because it must look at the hub after the engine is gone.
 */
#include "engine/Engine.h"
#include "engine/RiverIn.h"
#include "support/TestDoubles.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace vesk::zanjara;
using vesk::test::TestMaker;
using vesk::test::TestPortHub;

namespace
{
struct EngineFixture : ::testing::Test
{
    // The engine is declared last so that it is destroyed first, while the hub it detaches from
    // still exists.
    TestMaker maker;
    TestPortHub hub { { "KEYS", "PADS" }, { "SYNTH" } };
    Engine engine { maker, hub };
};

using NodeID = juce::AudioProcessorGraph::NodeID;
} // namespace

TEST_F (EngineFixture, NewEngineHoldsTheFixedNodesOnly)
{
    EXPECT_EQ (engine.sampleRate, 44100.0);
    EXPECT_EQ (engine.blockSize, 512);
    EXPECT_EQ (engine.rigTree[rig::name].toString(), "NEW RIG");
    EXPECT_EQ ((double) engine.rigTree[rig::tempo], 120.0);
    ASSERT_EQ (engine.graph.getNumNodes(), 3);
    EXPECT_NE (engine.graph.getNodeForId (NodeID (1)), nullptr);
    EXPECT_NE (engine.graph.getNodeForId (NodeID (2)), nullptr);
    // An assert rather than an expect, because the next line dereferences the node.
    ASSERT_NE (engine.graph.getNodeForId (NodeID (3)), nullptr);
    EXPECT_EQ (engine.graph.getNodeForId (NodeID (3))->getProcessor()->getName(), "MASTER");
    EXPECT_EQ (engine.getName(), "VESK HOST");
    EXPECT_TRUE (engine.acceptsMidi());
    EXPECT_FALSE (engine.producesMidi());
    EXPECT_TRUE ((bool) hub.onMessage);
}

TEST_F (EngineFixture, PreparationTakesTheDeviceRate)
{
    engine.prepareToPlay (48000.0, 256);
    EXPECT_EQ (engine.sampleRate, 48000.0);
    EXPECT_EQ (engine.blockSize, 256);
    EXPECT_EQ (engine.clock.rate, 48000.0);
    EXPECT_TRUE (engine.prepared.load());

    // A rate of zero is kept as given in sampleRate, but the clock falls back to 44100.
    engine.prepareToPlay (0.0, 256);
    EXPECT_EQ (engine.clock.rate, 44100.0);
    EXPECT_EQ (engine.sampleRate, 0.0);

    engine.releaseResources();
    EXPECT_FALSE (engine.prepared.load());
}

TEST_F (EngineFixture, OfflinePreparationIsTwoInTwoOutAt512)
{
    // Only the rate is passed in; the two-channel layout and the block size of 512 come from
    // prepareFor itself.
    engine.prepareFor (48000.0);
    EXPECT_EQ (engine.getTotalNumInputChannels(), 2);
    EXPECT_EQ (engine.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (engine.getBlockSize(), 512);
    EXPECT_EQ (engine.getSampleRate(), 48000.0);
    EXPECT_EQ (engine.blockSize, 512);
}

TEST_F (EngineFixture, OutputIsFiniteAndBounded)
{
    engine.prepareFor (48000.0);
    // Straight from the interface input to the output, so the graph hands the values on.
    for (int c = 0; c < 2; ++c)
        ASSERT_TRUE (engine.graph.addConnection ({ { NodeID (1), c }, { NodeID (2), c } }));
    engine.graph.rebuild();

    juce::AudioBuffer<float> buffer (2, 512);
    // A new AudioBuffer's samples are uninitialised, so channel 0 and everything past the six test
    // values must be zeroed.
    buffer.clear();
    const float in[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 5.0f, -3.0f, 0.5f };
    // Non-finite samples become 0, finite ones are limited to -2 and 2, so 5 gives 2 and -3 gives
    // -2, and 0.5 passes unchanged.
    const float out[] = { 0.0f, 0.0f, 0.0f, 2.0f, -2.0f, 0.5f };
    for (int i = 0; i < 6; ++i)
        buffer.setSample (1, i, in[i]);
    juce::MidiBuffer midi;
    engine.processBlock (buffer, midi);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (buffer.getSample (1, i), out[i]) << i;
    EXPECT_EQ (engine.blockCount.load(), 1);
}

TEST_F (EngineFixture, HostMidiIsDroppedAndNoneComesOut)
{
    engine.prepareFor (48000.0);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    engine.processBlock (buffer, midi);
    EXPECT_TRUE (midi.isEmpty());
    // The input is silent and the rig has no instrument, so the dropped note must leave the output
    // silent too.
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
}

TEST_F (EngineFixture, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        int ins;    // -1: no input bus
        int outs;   // -1: no output bus
        bool ok;
    };
    // Up to 32 channels pass in each direction. The input bus may be missing or disabled, but an
    // output bus with at least one channel is required.
    const Case cases[] = { { -1, 2, true }, { 32, 32, true }, { 33, 2, false }, { 2, 0, false },
                           { 2, -1, false }, { 2, 33, false }, { 0, 1, true } };
    for (const auto& k : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        if (k.ins >= 0)
            layout.inputBuses.add (k.ins == 0 ? Set::disabled() : Set::discreteChannels (k.ins));
        if (k.outs >= 0)
            layout.outputBuses.add (k.outs == 0 ? Set::disabled() : Set::discreteChannels (k.outs));
        EXPECT_EQ (engine.isBusesLayoutSupported (layout), k.ok) << k.ins << " in, " << k.outs << " out";
    }
}

TEST_F (EngineFixture, TempoChangesReachTheClockClamped)
{
    // Written straight to the tree, past setTempo and its clamp, so the limit has to be applied on
    // the way to the clock as well.
    engine.rigTree.setProperty (rig::tempo, 400.0, nullptr);
    EXPECT_EQ (engine.clock.tempo.load(), 300.0);
    engine.rigTree.setProperty (rig::tempo, "nan", nullptr);
    // Only the range is fixed here, not a value. A NaN reaching the clock would fail, since its
    // comparisons are false.
    EXPECT_GE (engine.clock.tempo.load(), 30.0);
    EXPECT_LE (engine.clock.tempo.load(), 300.0);
}

TEST (EngineLifetime, DestructionDetachesFromTheHub)
{
    TestMaker maker;
    TestPortHub hub ({ "KEYS" }, {});
    {
        Engine engine (maker, hub);
        // Filled in by hand so that the empty list after the scope can only come from the engine's
        // destruction.
        hub.listening = { "KEYS" };
    }
    // A callback left in place could still call into the destroyed engine.
    EXPECT_FALSE ((bool) hub.onMessage);
    EXPECT_TRUE (hub.listening.isEmpty());
}
