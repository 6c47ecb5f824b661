/*
 * Builds rigs as value trees, lets the engine sync them into its audio graph, and checks what
 * became of each GATE: its node, the connections on both sides of it, and the reason text when it
 * could not be wired. A test adds fields and gates, syncs, then finds nodes by uid and compares
 * wires channel by channel. Interface channels exist only after prepare, so tests that name them
 * call it first. The two rig tests at the end also render audio, to show that the wiring gives the
 * levels the gate amounts predict.
 */
#include "SyncFixture.h"
#include "engine/Compuerta.h"
#include "engine/LoopGate.h"
#include "engine/MidiGate.h"
#include <cmath>
#include <limits>

using namespace vesk::test;
using vesk::zanjara::Compuerta;
using vesk::zanjara::LoopIn;
using vesk::zanjara::LoopOut;
using vesk::zanjara::MidiGate;

namespace
{
/** Fields of every kind, an input port that is OFF (PADS) and an output that is OFF (SYNTH). */
struct GateRig : SyncRig
{
    // The lists are the ports the computer has, not PORT entries in the rig. Without a PORT an
    // input counts as on and an output as off, so SYNTH needs nothing more to be off.
    GateRig() : SyncRig ({ "KEYS", "PADS" }, { "SYNTH" })
    {
        // Five fields cover the ways an end can fail: BELL takes no audio, GAIN has neither MIDI
        // nor a side chain, KEEPER has a side chain, SHIFTER carries MIDI only, and TORVEL is not
        // among the products the maker can supply.
        for (const auto& [name, product, kind] : { std::tuple { "BELL", "VESK BELL", rig::kInstrument },
                                                   std::tuple { "GAIN", "VESK GAIN", rig::kEffect },
                                                   std::tuple { "KEEPER", "VESK KEEPER", rig::kEffect },
                                                   std::tuple { "SHIFTER", "VESK SHIFTER", rig::kMidiTool },
                                                   std::tuple { "TORVEL", "VESK TORVEL", rig::kInstrument } })
            uids[name] = addField (product, kind);
        uids["BOX"] = addBox ("OLD POLY", "SYNTH");
        // Inputs default to on, so PADS needs an explicit PORT to be off. KEYS has none and stays
        // on.
        addPort ("in", "PADS", false);
    }

    /** "field:BELL" and the like with the names replaced by uids. */
    juce::String end (juce::String text) const
    {
        // The colon is part of the match, so "field:KEEPER:side" becomes "field:" plus the uid
        // plus ":side", while "out:1" and "midiin:KEYS" pass unchanged. Matching is by text: a new
        // short name must not be the beginning of another one or of a port name used in the tests.
        for (const auto& [name, uid] : uids)
            text = text.replace (":" + name, ":" + uid);
        return text;
    }

    /** Every GATE either carries water (is connected) or says why not, never both. */
    void expectEveryGateConnectedOrExplained()
    {
        // Walks the GATEs of the tree rather than a test's own table, so a gate added anywhere in
        // the rig is checked too. A missing entry ends only this helper, because ASSERT returns
        // from the function it stands in.
        for (const auto& g : gates())
        {
            const auto uid = g[rig::uid].toString();
            const auto entry = engine.gateNodes.find (uid);
            ASSERT_NE (entry, engine.gateNodes.end()) << uid;
            const bool wired = ! wiresOf (entry->second.node).isEmpty();
            // Both sides are booleans and must differ. That catches a refused gate that kept some
            // wires as well as a gate left unconnected without a word.
            EXPECT_NE (wired, reason (uid).isNotEmpty()) << g[rig::src].toString() << " > " << g[rig::dst].toString()
                                                          << ": " << reason (uid);
        }
    }

    // Short name to uid, filled once in the constructor and read by end(). Tests also use it to
    // find a field's node.
    std::map<juce::String, juce::String> uids;
};

// Inheriting the rig as well as the test class gives each test a fresh rig whose members it can
// use directly. Tests that loop over cases make local rigs instead, so that one case leaves
// nothing behind for the next.
struct GateSync : ::testing::Test, GateRig
{
};
} // namespace

TEST_F (GateSync, EveryUnreachableEndGetsItsReason)
{
    struct Case
    {
        const char* kind;
        const char* src;
        const char* dst;
        const char* reason;   // empty: connected
    };
    // A pair number n means channels 2n-1 and 2n, so "in:2" is reported as INPUTS 3-4. The
    // direction counts too: "in:1" works as a source in this same rig, but as a destination it is
    // refused with the text of an absent pair. Port reasons repeat the name just as the gate
    // spells it, hence the lower case "all".
    const Case cases[] = {
        { "audio", "field:TORVEL", "out:1", "TORVEL IS NOT ON THIS COMPUTER" },
        { "audio", "out:1", "field:TORVEL", "THE INTERFACE HAS NO OUTPUTS 1-2" },   // the source is resolved first
        { "audio", "field:SHIFTER", "out:1", "SHIFTER HAS NO AUDIO OUT" },
        { "audio", "field:GAIN", "field:BELL", "BELL TAKES NO AUDIO IN" },
        { "audio", "field:BELL", "field:SHIFTER", "SHIFTER TAKES NO AUDIO IN" },
        { "audio", "field:BELL", "field:GAIN:side", "GAIN HAS NO SIDE CHAIN" },
        { "audio", "field:BELL", "field:SHIFTER:side", "SHIFTER HAS NO SIDE CHAIN" },
        { "audio", "field:BELL", "in:1", "THE INTERFACE HAS NO INPUTS 1-2" },
        { "audio", "in:2", "out:1", "THE INTERFACE HAS NO INPUTS 3-4" },
        { "audio", "field:BELL", "out:2", "THE INTERFACE HAS NO OUTPUTS 3-4" },
        { "audio", "midiin:KEYS", "out:1", "NOT A PLACE FOR AUDIO" },
        { "audio", "field:BELL", "midiout:SYNTH", "NOT A PLACE FOR AUDIO" },
        { "audio", "field:BELL", "nowhere", "NOT A PLACE FOR AUDIO" },
        { "audio", "field:BELL", "field:00000bad00", "NOT A PLACE FOR AUDIO" },   // a uid that names no FIELD
        { "midi", "midiin:PADS", "field:BELL", "MIDI IN PADS IS OFF OR UNPLUGGED" },
        { "midi", "midiin:GONE", "field:BELL", "MIDI IN GONE IS OFF OR UNPLUGGED" },
        { "midi", "midiin:KEYS", "midiin:all", "MIDI IN all IS OFF OR UNPLUGGED" },
        { "midi", "midiin:all", "midiout:SYNTH", "MIDI OUT SYNTH IS OFF OR UNPLUGGED" },
        { "midi", "midiout:SYNTH", "field:BELL", "MIDI OUT SYNTH IS OFF OR UNPLUGGED" },
        { "midi", "field:GAIN", "field:BELL", "GAIN SENDS NO MIDI" },
        { "midi", "field:BELL", "field:SHIFTER", "BELL SENDS NO MIDI" },
        { "midi", "midiin:KEYS", "field:GAIN", "GAIN TAKES NO MIDI" },
        { "midi", "midiin:KEYS", "field:TORVEL", "TORVEL IS NOT ON THIS COMPUTER" },
        { "midi", "in:1", "field:BELL", "NOT A PLACE FOR MIDI" },
        { "midi", "midiin:KEYS", "field:KEEPER:side", "NOT A PLACE FOR MIDI" },
        { "midi", "midiin:KEYS", "out:1", "NOT A PLACE FOR MIDI" },
        { "midi", "midiin:KEYS", "field:00000bad00", "NOT A PLACE FOR MIDI" },
        { "audio", "field:BELL", "out:1", "" },
        { "audio", "in:1", "field:GAIN", "" },
        { "audio", "field:GAIN", "field:KEEPER:side", "" },
        { "audio", "field:BOX", "field:GAIN", "" },
        { "midi", "midiin:KEYS", "field:SHIFTER", "" },
        { "midi", "field:SHIFTER", "field:BELL", "" },
        { "midi", "midiin:all", "field:BOX", "" },
    };
    // Must come before the sync: without interface channels the rows that use in:1 or out:1 would
    // get a reason instead of wires.
    prepare();
    std::vector<juce::String> gateUids;
    for (const auto& k : cases)
        gateUids.push_back (addGate (k.kind, end (k.src), end (k.dst)));
    // One sync handles every row together, so a refused gate must also leave its neighbours'
    // wiring alone.
    engine.sync();

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& k = cases[i];
        const auto& uid = gateUids[i];
        EXPECT_EQ (reason (uid), k.reason) << k.kind << " " << k.src << " > " << k.dst;
        ASSERT_EQ (engine.gateNodes.count (uid), 1u) << "a gate with a reason keeps its node";
        EXPECT_NE (engine.graph.getNodeForId (gateNode (uid)), nullptr);
        const int wires = wiresOf (gateNode (uid)).size();
        // An audio gate has two channels in and two out, 2 + 2 = 4 wires; a MIDI gate has one
        // connection on each side, 2. A refused gate must have 0 even when one end is good: in
        // BELL > out:2 the source resolves, yet it may not be connected on its own.
        EXPECT_EQ (wires, juce::String (k.reason).isEmpty() ? (juce::String (k.kind) == "midi" ? 2 : 4) : 0)
            << k.src << " > " << k.dst;
    }
    expectEveryGateConnectedOrExplained();
}

// Follows one gate from field to loudspeaker: left stays on channel 0 and right on channel 1
// through the gate and the Master. No GATE asks for the step from the Master to the interface; the
// engine makes it itself.
TEST_F (GateSync, StereoGateWiringAndTheMainOut)
{
    prepare();
    const auto g = addGate (rig::kAudio, end ("field:BELL"), rig::kMain);
    engine.sync();
    const auto bell = nodeOf (uids["BELL"]), gate = gateNode (g);
    EXPECT_TRUE (connected (bell, 0, gate, 0));
    EXPECT_TRUE (connected (bell, 1, gate, 1));
    EXPECT_TRUE (connected (gate, 0, engine.masterNode, 0));
    EXPECT_TRUE (connected (gate, 1, engine.masterNode, 1));
    EXPECT_FALSE (connected (gate, 0, engine.outputNode, 0)) << "the main out is the Master, not the interface";
    EXPECT_TRUE (connected (engine.masterNode, 0, engine.outputNode, 0));
    EXPECT_TRUE (connected (engine.masterNode, 1, engine.outputNode, 1));
    // processorOf gives null when the node holds another type, so this pins the class of the
    // gate's processor and not just the presence of a node.
    EXPECT_NE (processorOf<Compuerta> (gate), nullptr);
}

// Pairs the interface has in part are used with the one channel they have.
TEST_F (GateSync, MonoPinsFeedAndTakeBothGateChannels)
{
    struct Case
    {
        int ins, outs;
        const char* src;
        const char* dst;
        std::vector<std::array<int, 4>> wires;   // {from node: 0 source, 1 gate; channel; to node: 1 gate, 2 destination; channel}
    };
    // With 3 outputs, pair 2 would be channels 2 and 3 counted from zero, but only 2 exists, so
    // both gate channels run into it. With 3 inputs the same lone channel 2 feeds both sides of
    // the gate.
    const Case cases[] = {
        { 2, 3, "field:BELL", "out:2", { { 0, 0, 1, 0 }, { 1, 0, 2, 2 }, { 0, 1, 1, 1 }, { 1, 1, 2, 2 } } },
        { 3, 2, "in:2", "field:GAIN", { { 0, 2, 1, 0 }, { 1, 0, 2, 0 }, { 0, 2, 1, 1 }, { 1, 1, 2, 1 } } },
    };
    for (const auto& k : cases)
    {
        // The interface size differs per case, so each gets its own rig rather than the fixture's.
        GateRig r;
        r.prepare (k.ins, k.outs);
        const auto g = r.addGate (rig::kAudio, r.end (k.src), r.end (k.dst));
        r.engine.sync();
        // Half a pair is not a failure: the gate must have no reason. Checking this first keeps a
        // refused gate from showing up as a row of missing wires.
        ASSERT_EQ (r.reason (g), "") << k.src << " > " << k.dst;
        // A source that is not an interface input is taken to be BELL, and a destination that is
        // not an interface output to be GAIN. A new case with other fields needs these two lines
        // changed as well.
        const auto src = juce::String (k.src).startsWith ("in:") ? r.engine.inputNode : r.nodeOf (r.uids["BELL"]);
        const auto dst = juce::String (k.dst).startsWith ("out:") ? r.engine.outputNode : r.nodeOf (r.uids["GAIN"]);
        // The order matches the node numbers in the wire table: 0 source, 1 gate, 2 destination.
        const NodeID nodes[] = { src, r.gateNode (g), dst };
        for (const auto& w : k.wires)
            EXPECT_TRUE (r.connected (nodes[w[0]], w[1], nodes[w[2]], w[3])) << k.src << " > " << k.dst << " wire " << w[1];
        // The exact count rules out additional wires that the listed ones would not reveal, such
        // as one to a channel next to the lone pin.
        EXPECT_EQ (r.wiresOf (r.gateNode (g)).size(), 4);
    }
}

// The graph adds up what arrives on one channel, so joining both Master sides to output 0 loses
// neither of them. No gate runs to the Master here, so its only wires are these two.
TEST_F (GateSync, AMonoInterfaceGetsBothMasterSidesOnItsOneOutput)
{
    prepare (2, 1);
    engine.sync();
    EXPECT_TRUE (connected (engine.masterNode, 0, engine.outputNode, 0));
    EXPECT_TRUE (connected (engine.masterNode, 1, engine.outputNode, 0));
    EXPECT_EQ (wiresOf (engine.masterNode).size(), 2);
}

TEST_F (GateSync, WithoutInterfaceChannelsTheInterfaceEndsFail)
{
    // Not prepared: the graph has no interface channels at all.
    const auto main = addGate (rig::kAudio, end ("field:BELL"), rig::kMain);
    const auto in = addGate (rig::kAudio, "in:1", end ("field:GAIN"));
    engine.sync();
    // The main out leads to the Master, but without interface outputs the gate is refused with the
    // interface's reason, and the Master gets no wires at all.
    EXPECT_EQ (reason (main), "THE INTERFACE HAS NO OUTPUTS 1-2");
    EXPECT_EQ (reason (in), "THE INTERFACE HAS NO INPUTS 1-2");
    EXPECT_TRUE (wiresOf (engine.masterNode).isEmpty());

    // The opposite order: the gate exists first and prepare comes last, with 0 inputs and 2
    // outputs. No sync is called by hand, so preparing must itself bring the reasons up to date.
    // Having outputs does not excuse the absent inputs.
    SyncRig r;
    const auto gain = r.addField ("VESK GAIN", rig::kEffect);
    const auto fromIn = r.addGate (rig::kAudio, "in:1", "field:" + gain);
    r.prepare (0, 2);
    EXPECT_EQ (r.reason (fromIn), "THE INTERFACE HAS NO INPUTS 1-2");
}

// Asks the resolver directly instead of reading wires. The main input takes channels 0 and 1, so
// the side chain begins at 2 and is also two wide. The boolean is false for a destination and true
// for a source.
TEST_F (GateSync, ASideChainPinStartsAfterTheMainInput)
{
    prepare();
    // The pin carries the field's node id, so the nodes must be built before anything is resolved.
    engine.sync();
    Engine::Pin pin;
    juce::String why;
    ASSERT_TRUE (engine.resolveAudio (rig::parse (end ("field:KEEPER:side")), false, pin, why));
    EXPECT_EQ (pin.node, nodeOf (uids["KEEPER"]));
    EXPECT_EQ (pin.first, 2);
    EXPECT_EQ (pin.count, 2);
    // The same pin is used again on purpose: it still holds first = 2 from the side chain, and
    // resolving the plain end must set it back to 0.
    ASSERT_TRUE (engine.resolveAudio (rig::parse (end ("field:KEEPER")), false, pin, why));
    EXPECT_EQ (pin.first, 0);
    EXPECT_EQ (pin.count, 2);
    ASSERT_TRUE (engine.resolveAudio (rig::parse (end ("field:KEEPER")), true, pin, why));
    EXPECT_EQ (pin.count, 2);
}

TEST_F (GateSync, TheEveryInputWorksWithoutAnyInputPort)
{
    SyncRig r ({}, {});
    const auto bell = r.addField ("VESK BELL", rig::kInstrument);
    const auto g = r.addGate (rig::kMidi, rig::kAllMidiIn, "field:" + bell);
    r.engine.sync();
    EXPECT_EQ (r.reason (g), "");
    EXPECT_TRUE (r.connected (r.engine.riverInNodes.at ("all"), juce::AudioProcessorGraph::midiChannelIndex, r.gateNode (g),
                              juce::AudioProcessorGraph::midiChannelIndex));
    EXPECT_TRUE (r.connected (r.gateNode (g), juce::AudioProcessorGraph::midiChannelIndex, r.nodeOf (bell),
                              juce::AudioProcessorGraph::midiChannelIndex));
}

TEST_F (GateSync, AGateFromAPortSwitchedOffKeepsItsNodeAndSaysWhy)
{
    const auto g = addGate (rig::kMidi, "midiin:KEYS", end ("field:BELL"));
    engine.sync();
    ASSERT_EQ (reason (g), "");
    const auto id = gateNode (g);

    // KEYS had no PORT until now and was on by default; this entry switches it off.
    addPort ("in", "KEYS", false);
    engine.sync();
    EXPECT_EQ (reason (g), "MIDI IN KEYS IS OFF OR UNPLUGGED");
    // An unchanged id shows that the gate was neither dropped nor made again. It only lost its
    // wires, on the good side towards BELL as well.
    EXPECT_EQ (gateNode (g), id);
    EXPECT_NE (processorOf<MidiGate> (id), nullptr);
    EXPECT_TRUE (wiresOf (id).isEmpty());
}

// Destination, amount and on are changed together before a single sync, and none of them may cost
// the gate its node. Four wires afterwards mean the two to the Master were taken away as the two
// to GAIN were added. A gate switched off stays wired: closing it is the work of its on flag.
TEST_F (GateSync, EditingAGateKeepsItsNodeAndMovesItsConnections)
{
    prepare();
    const auto g = addGate (rig::kAudio, end ("field:BELL"), rig::kMain);
    engine.sync();
    const auto id = gateNode (g);

    gate (g).setProperty (rig::dst, end ("field:GAIN"), nullptr);
    gate (g).setProperty (rig::amount, 0.3, nullptr);
    gate (g).setProperty (rig::on, false, nullptr);
    engine.sync();
    EXPECT_EQ (gateNode (g), id);
    EXPECT_TRUE (connected (id, 0, nodeOf (uids["GAIN"]), 0));
    EXPECT_FALSE (connected (id, 0, engine.masterNode, 0));
    EXPECT_EQ (wiresOf (id).size(), 4);
    EXPECT_FLOAT_EQ (processorOf<Compuerta> (id)->amount.load(), 0.3f);
    EXPECT_FALSE (processorOf<Compuerta> (id)->on.load());
}

// A change of kind does replace the node, unlike other edits. A loop gate consists of two nodes:
// entry.second takes the source's sound in, entry.node gives it to the destination, and the two
// meet only in the water object they share.
TEST_F (GateSync, AnAudioGateBecomesALoopAndBack)
{
    prepare();
    const auto g = addGate (rig::kAudio, end ("field:KEEPER"), end ("field:GAIN"), 0.4);
    engine.sync();
    const auto compuerta = gateNode (g);
    ASSERT_NE (processorOf<Compuerta> (compuerta), nullptr);

    gate (g).setProperty (rig::loop, true, nullptr);
    engine.sync();
    // This is a copy, not a reference, so the ids of both halves are still at hand below, after
    // the sync has put a plain gate into the map.
    const auto entry = engine.gateNodes.at (g);
    EXPECT_EQ (entry.kind, "loop");
    EXPECT_EQ (engine.graph.getNodeForId (compuerta), nullptr);
    auto* out = processorOf<LoopOut> (entry.node);
    auto* in = processorOf<LoopIn> (entry.second);
    ASSERT_NE (out, nullptr);
    ASSERT_NE (in, nullptr);
    EXPECT_EQ (out->water, in->water);
    // The shared water counts blocks with the engine's own counter, so the pointer must lead to
    // the member of this very engine.
    EXPECT_EQ (out->water->blockCount, &engine.blockCount);
    EXPECT_FLOAT_EQ (out->amount.load(), 0.4f);
    const auto keeper = nodeOf (uids["KEEPER"]), gain = nodeOf (uids["GAIN"]);
    // The source ends at one half and the destination begins at the other. The graph therefore
    // sees no path from KEEPER to GAIN through this gate.
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_TRUE (connected (keeper, c, entry.second, c));
        EXPECT_TRUE (connected (entry.node, c, gain, c));
    }
    EXPECT_FALSE (engine.graph.isConnected (entry.second, entry.node)) << "nothing joins the two halves";
    EXPECT_EQ (reason (g), "");

    gate (g).setProperty (rig::loop, false, nullptr);
    engine.sync();
    EXPECT_EQ (engine.gateNodes.at (g).kind, "audio");
    // A plain gate has one node, so the second id must be back at 0, the value of an empty NodeID,
    // and not keep the old half's id.
    EXPECT_EQ (engine.gateNodes.at (g).second.uid, 0u);
    EXPECT_EQ (engine.graph.getNodeForId (entry.node), nullptr);
    EXPECT_EQ (engine.graph.getNodeForId (entry.second), nullptr);
    EXPECT_NE (processorOf<Compuerta> (gateNode (g)), nullptr);
}

TEST_F (GateSync, ConnectionsNobodyAsksForAreRemoved)
{
    prepare();
    const auto g = addGate (rig::kAudio, "in:1", end ("field:GAIN"));
    engine.sync();
    // Made by hand behind the engine's back. The sync must compare the graph with the wires the
    // rig asks for, not just undo those it made itself.
    ASSERT_TRUE (engine.graph.addConnection ({ { engine.inputNode, 0 }, { engine.outputNode, 1 } }));
    gates().removeChild (gate (g), nullptr);
    // Read after the GATE left the tree but before the sync: the entry stays in the map until
    // then, and gateNode needs it.
    const auto id = gateNode (g);
    engine.sync();
    EXPECT_FALSE (connected (engine.inputNode, 0, engine.outputNode, 1));
    EXPECT_EQ (engine.gateNodes.count (g), 0u);
    EXPECT_EQ (engine.graph.getNodeForId (id), nullptr);
    // What is left is the engine's own wiring: the Master to the interface, the box's return.
    EXPECT_EQ (engine.graph.getConnections().size(), 4u);
}

TEST_F (GateSync, HardwareReturnsComeFromTheBoxPair)
{
    struct Case
    {
        int ins, pair;
        std::vector<std::pair<int, int>> wires;   // interface input channel > box channel
    };
    // Pair p begins at input 2(p - 1), counted from zero: pair 2 takes channels 2 and 3, and with
    // only 3 inputs channel 2 feeds both sides. Pair 0 means no return. Pair 17 would begin at
    // channel 32, one past the last of 32 inputs.
    const Case cases[] = { { 2, 1, { { 0, 0 }, { 1, 1 } } },
                           { 4, 2, { { 2, 0 }, { 3, 1 } } },
                           { 3, 2, { { 2, 0 }, { 2, 1 } } },
                           { 2, 2, {} },
                           { 2, 0, {} },
                           { 32, 17, {} } };
    for (const auto& k : cases)
    {
        SyncRig r ({}, { "SYNTH" });
        const auto box = r.addBox ("OLD POLY", "SYNTH", 0, k.pair);
        const auto g = r.addGate (rig::kAudio, "field:" + box, rig::kMain);
        r.prepare (k.ins, 2);
        for (const auto& [from, to] : k.wires)
            EXPECT_TRUE (r.connected (r.engine.inputNode, from, r.nodeOf (box), to)) << k.ins << " ins, pair " << k.pair;
        EXPECT_EQ (r.wiresOf (r.engine.inputNode).size(), (int) k.wires.size()) << k.ins << " ins, pair " << k.pair;
        // A box whose return pair is absent still has its node and its outputs, so the gate from
        // it to the main out connects as usual.
        EXPECT_EQ (r.reason (g), "") << "the return leaves no gate reason";
    }
}

// Covers the way a gate's values take from the tree to the audio side. Text counts like numbers,
// and amount is held to 0..1: 7.0 becomes 1 and -3.0 becomes 0. NaN has a row of its own because
// comparisons with it are false, so a plain clamp can let it through; here it must become 0.
TEST_F (GateSync, GateValuesAreWrittenIntoNewNodesBounded)
{
    struct Case
    {
        juce::var on, amount;
        bool nodeOn;
        float nodeAmount;
    };
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = { { {}, {}, false, 0.0f },   // a GATE without on and amount is closed at 0
                           { true, 0.7, true, 0.7f },
                           { "1", "0.25", true, 0.25f },
                           { true, 7.0, true, 1.0f },
                           { true, -3.0, true, 0.0f },
                           { true, nan, true, 0.0f } };
    // Plain and loop gates use different processor classes, and both must follow the same limits.
    for (const bool loop : { false, true })
        for (const auto& k : cases)
        {
            GateRig r;
            r.prepare();
            const auto g = r.addGate (rig::kAudio, r.end ("field:BELL"), rig::kMain);
            auto tree = r.gate (g);
            // addGate has already written values, so they are removed first. Otherwise the row
            // with void values would test addGate's and not the absence of the properties.
            tree.removeProperty (rig::on, nullptr);
            tree.removeProperty (rig::amount, nullptr);
            if (! k.on.isVoid())
                tree.setProperty (rig::on, k.on, nullptr);
            if (! k.amount.isVoid())
                tree.setProperty (rig::amount, k.amount, nullptr);
            tree.setProperty (rig::loop, loop, nullptr);
            r.engine.sync();
            const auto id = r.gateNode (g);
            bool on = false;
            // -1 lies outside the permitted range. If the node were of neither type below, the
            // amount check would fail instead of passing by chance.
            float amount = -1.0f;
            if (auto* c = r.processorOf<Compuerta> (id))
                on = c->on.load(), amount = c->amount.load();
            // For a loop, gateNode gives the half that feeds the destination, and that is the half
            // holding on and amount.
            if (auto* l = r.processorOf<LoopOut> (id))
                on = l->on.load(), amount = l->amount.load();
            EXPECT_EQ (on, k.nodeOn) << k.on.toString() << (loop ? " loop" : "");
            EXPECT_FLOAT_EQ (amount, k.nodeAmount) << k.amount.toString() << (loop ? " loop" : "");
        }
}

TEST_F (GateSync, AMidiGateTakesItsShapeAtSync)
{
    const auto g = addGate (rig::kMidi, "midiin:KEYS", end ("field:BELL"));
    // All set before the first sync, so the values must reach a node that is made in that same
    // sync.
    gate (g).setProperty (rig::transpose, 7, nullptr).setProperty (rig::channel, 3, nullptr).setProperty (rig::octUp, true, nullptr);
    engine.sync();
    auto* m = processorOf<MidiGate> (gateNode (g));
    ASSERT_NE (m, nullptr);
    EXPECT_EQ (m->transpose.load(), 7);
    EXPECT_EQ (m->channel.load(), 3);
    EXPECT_TRUE (m->octUp.load());
    EXPECT_TRUE (m->on.load());
    // Not set here, so it must stay at 127, the largest value a MIDI note number can have, rather
    // than fall to 0.
    EXPECT_EQ (m->highest.load(), 127);
}

// JUCE's graph checks nodes and channels: a connection it refuses still leaves its gate a reason.
TEST_F (GateSync, ARefusedConnectionGivesItsGateAReason)
{
    prepare();
    const auto g = addGate (rig::kAudio, end ("field:BELL"), rig::kMain);
    engine.sync();
    ASSERT_EQ (reason (g), "");
    engine.graph.removeNode (gateNode (g));   // the gate's node is gone from under the entry
    // The entry still matches its GATE, so no new node is made, and the connections asked for name
    // an id the graph no longer knows.
    engine.sync();
    EXPECT_EQ (reason (g), "A LOOP: THE WATER WOULD RUN BACK UPHILL");
}

TEST_F (GateSync, ARepeatedGateUidIsNotWiredThroughTheFirstGatesNode)
{
    prepare();
    auto first = addGate (rig::kAudio, end ("field:BELL"), rig::kMain);
    // The copy has the uid of the original, and gate nodes are filed by uid, so both GATEs would
    // find the same entry.
    auto copy = gate (first).createCopy();
    copy.setProperty (rig::src, end ("field:GAIN"), nullptr);
    gates().appendChild (copy, nullptr);
    engine.sync();
    const auto id = gateNode (first);
    // Four wires are those of the first gate alone. Were the copy wired as well, GAIN would sound
    // through BELL's gate and share its amount.
    EXPECT_EQ (wiresOf (id).size(), 4);
    EXPECT_FALSE (engine.graph.isConnected (nodeOf (uids["GAIN"]), id));
}

// A rig of every shape: ports, MIDI tools, instruments, effects, a side chain, a box, a return with
// its send, a loop. It loads, and plays offline at once, with the connections, reasons and mix it asks for.
TEST (GateSyncRig, AFullRigLoadsAndPlaysOffline)
{
    // This rig only serves to write the tree; its own graph is not looked at. What counts is the
    // second rig, which gets everything from that tree.
    SyncRig source ({ "KEYS" }, { "SYNTH" });
    const auto shifter = source.addField ("VESK SHIFTER", rig::kMidiTool);
    const auto bell = source.addField ("VESK BELL", rig::kInstrument);
    const auto gain = source.addField ("VESK GAIN", rig::kEffect);
    const auto keeper = source.addField ("VESK KEEPER", rig::kEffect);
    const auto room = source.addField ("VESK GAIN", rig::kEffect);
    const auto box = source.addBox ("OLD POLY", "SYNTH", 2, 1);
    const auto missing = source.addField ("VESK TORVEL", rig::kInstrument);
    source.engine.field (room).setProperty (rig::ret, true, nullptr);
    source.addPort ("out", "SYNTH", true, true);
    source.engine.rigTree.setProperty (rig::masterLevel, 0.8, nullptr).setProperty (rig::lookahead, 5.0, nullptr);

    // The gate from the missing product must stay last: the checks below expect a reason for the
    // last uid and none for those before it.
    const juce::String gatesWanted[][3] = {
        { "midi", "midiin:all", "field:" + shifter },
        { "midi", "field:" + shifter, "field:" + bell },
        { "midi", "midiin:KEYS", "field:" + box },
        { "midi", "midiin:KEYS", "midiout:SYNTH" },
        { "audio", "field:" + bell, "field:" + gain },
        { "audio", "in:1", "field:" + keeper },
        { "audio", "field:" + gain, "field:" + keeper + ":side" },
        { "audio", "field:" + keeper, rig::kMain },
        { "audio", "field:" + keeper, "field:" + room },   // the send
        { "audio", "field:" + room, rig::kMain },
        { "audio", "field:" + box, rig::kMain },
        { "audio", "field:" + missing, rig::kMain },
    };
    std::vector<juce::String> gateUids;
    for (const auto& w : gatesWanted)
        gateUids.push_back (source.addGate (w[0], w[1], w[2], 0.5));
    // GAIN already feeds KEEPER's side chain, so a gate back from KEEPER to GAIN closes a circle.
    // Making it a loop keeps that circle out of the graph's own connections.
    const auto loop = source.addGate (rig::kAudio, "field:" + keeper, "field:" + gain, 0.4);
    source.gate (loop).setProperty (rig::loop, true, nullptr);

    // The command line's road: load into a fresh engine, prepare it again, render at once.
    SyncRig r ({ "KEYS" }, { "SYNTH" });
    r.engine.loadRigTree (source.engine.rigTree, "RIG");
    r.engine.prepareFor (48000.0);

    // Seven fields were added, the box among them; TORVEL could not be opened, which leaves six
    // nodes.
    EXPECT_EQ (r.engine.fieldNodes.size(), 6u);
    EXPECT_EQ (r.engine.loadReasons.at (missing), "NOT ON THIS COMPUTER");
    EXPECT_EQ (r.reason (gateUids.back()), "TORVEL IS NOT ON THIS COMPUTER");
    for (size_t i = 0; i + 1 < gateUids.size(); ++i)
        EXPECT_EQ (r.reason (gateUids[i]), "") << gatesWanted[i][1] << " > " << gatesWanted[i][2];
    EXPECT_EQ (r.reason (loop), "");
    EXPECT_EQ (r.engine.fieldWhy (missing), "NOT ON THIS COMPUTER");
    for (const auto& uid : { shifter, bell, gain, keeper, room, box })
        EXPECT_EQ (r.engine.fieldWhy (uid), "") << uid;
    EXPECT_EQ (r.engine.outletNodes.count ("SYNTH"), 1u);
    EXPECT_EQ (r.engine.fieldNodes.at (bell).format, "VST3");

    for (const auto& uid : { shifter, bell, gain, keeper, room, box })
        ASSERT_NE (r.node (uid), nullptr);
    // The lookahead of 5 ms at 48000 samples a second is 0.005 * 48000 = 240 samples.
    EXPECT_EQ (r.node (bell)->delaySamples.load(), 240);
    EXPECT_EQ (r.node (box)->delaySamples.load(), 240);   // late 0
    EXPECT_EQ (r.product (bell)->preparedRate, 48000.0);

    // Soloing the keeper silences every strip but the keeper and the return.
    r.engine.field (keeper).setProperty (rig::solo, true, nullptr);
    // No sync stands between the edit and these checks, so the mutes must follow the property
    // change at once. The return stays open so that the soloed field's send is still heard.
    EXPECT_FALSE (r.node (keeper)->mute.load());
    EXPECT_FALSE (r.node (room)->mute.load());
    EXPECT_TRUE (r.node (bell)->mute.load());
    EXPECT_TRUE (r.node (box)->mute.load());
    r.engine.field (keeper).setProperty (rig::solo, false, nullptr);

    // Queued before the first block. KEYS reaches BELL by way of "all" and SHIFTER, and goes to
    // the box and the output port as well.
    ASSERT_TRUE (r.hub.inject ("KEYS", juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100)));
    float peak = 0.0f;
    bool finite = true;
    // 20 blocks of 512 are 10240 samples, far more than the 240 of delay, so the delayed sound
    // arrives and the loop goes round many times. A feedback that ran away would show up in the
    // finite check.
    for (int b = 0; b < 20; ++b)
    {
        auto out = r.render (0.1f);
        peak = juce::jmax (peak, out.getMagnitude (0, 0, 512));
        for (int c = 0; c < out.getNumChannels(); ++c)
            for (int i = 0; i < 512; ++i)
                finite = finite && std::isfinite (out.getSample (c, i));
    }
    EXPECT_TRUE (finite);
    EXPECT_GT (peak, 0.05f);
    EXPECT_GT (r.node (bell)->peak.load(), 0.1f) << "the note ran through the MIDI tool into the instrument";
    EXPECT_FALSE (r.hub.sentTo ("SYNTH")->empty()) << "the box and the output port send";
}

// The exact sound of a side chain through the running graph: out = main + side.
TEST (GateSyncRig, ASideChainRendersMainPlusSide)
{
    // Input 0.4 reaches KEEPER directly, and again through GAIN and a gate of 0.5 as 0.2 on the
    // side chain. The sum 0.6 passes the Master at 0.5, so 0.3 is expected on both sides.
    SyncRig r;
    const auto gain = r.addField ("VESK GAIN", rig::kEffect);
    const auto keeper = r.addField ("VESK KEEPER", rig::kEffect);
    r.addGate (rig::kAudio, "in:1", "field:" + gain);
    r.addGate (rig::kAudio, "in:1", "field:" + keeper);
    r.addGate (rig::kAudio, "field:" + gain, "field:" + keeper + ":side", 0.5);
    r.addGate (rig::kAudio, "field:" + keeper, rig::kMain);
    r.engine.rigTree.setProperty (rig::masterLevel, 0.5, nullptr);
    r.prepare();
    // TestMaker hands the keeper out with the kind EFFECT, under which the double ignores its side chain.
    ASSERT_NE (r.product (keeper), nullptr);
    // Only possible after prepare, since the product instance does not exist before its node is
    // made.
    r.product (keeper)->info.kind = "SIDECHAIN";
    const auto out = r.render (0.4f, 4);
    EXPECT_NEAR (out.getSample (0, 300), (0.4f + 0.2f) * 0.5f, 1.0e-4f);
    EXPECT_NEAR (out.getSample (1, 300), (0.4f + 0.2f) * 0.5f, 1.0e-4f);
}
