/*
 * Checks how a sync turns the rig tree into nodes for fields, MIDI inputs and MIDI outputs, and
 * how little it disturbs when it runs again. Tests edit the tree, sync, and compare node ids, load
 * reasons and the counters of the test maker and port hub with earlier values. A field's signature
 * decides whether its node may stay, and a stored load reason keeps a failed product from being
 * tried again. Later tests count render sequence builds, expecting one for a sync that changes the
 * graph and none for one that does not.
 */
#include "SyncFixture.h"
#include "engine/Outlet.h"
#include "engine/RiverIn.h"
#include <cmath>
#include <limits>

using namespace vesk::test;
using vesk::zanjara::FieldNode;
using vesk::zanjara::Outlet;

namespace
{
// The names are ports the computer has. The rig starts without PORT entries, so tests see the
// defaults until they add some.
struct GraphSync : ::testing::Test, SyncRig
{
    GraphSync() : SyncRig ({ "KEYS", "PADS" }, { "SYNTH", "DRUMS" }) {}
};

/** A maker whose instances fail to open, with or without an error text. */
struct RefusingMaker : TestMaker
{
    // Only the opening fails. The product list is inherited and still names the product, so the
    // field gets past the lookup and its reason is not the one for a missing product.
    std::unique_ptr<juce::AudioPluginInstance> make (const ProductInfo&, double, int, juce::String& error) override
    {
        error = text;
        return nullptr;
    }
    juce::String text;
};
} // namespace

TEST_F (GraphSync, ARigWithoutFieldsLeavesNoFieldNodeAndNoReason)
{
    // Takes away the whole FIELDS child, not just its contents. The "all" node below shows that
    // the sync still went on to the MIDI inputs.
    engine.rigTree.removeChild (fields(), nullptr);
    engine.sync();
    EXPECT_TRUE (engine.fieldNodes.empty());
    EXPECT_TRUE (engine.loadReasons.empty());
    EXPECT_EQ (engine.riverInNodes.count ("all"), 1u);
}

TEST_F (GraphSync, NodesAreKeptAcrossSyncsWithTheirInnerState)
{
    const auto bell = addField ("VESK BELL", rig::kInstrument);
    const auto box = addBox ("OLD POLY", "SYNTH", 3);
    engine.sync();
    ASSERT_NE (product (bell), nullptr);
    // Written straight into the running instance and not into the rig tree, so it survives only if
    // that same instance is kept.
    product (bell)->stateText = "INNER";
    const auto bellNode = nodeOf (bell), boxNode = nodeOf (box);
    // Taken after the first sync, which makes the product and opens the port. Whatever the later
    // syncs make or open would raise these counters.
    const int makes = maker.makes, opened = hub.opened;

    engine.field (bell).setProperty (rig::level, 0.5, nullptr);
    engine.sync();
    engine.sync();
    EXPECT_EQ (maker.makes, makes);
    EXPECT_EQ (hub.opened, opened);
    EXPECT_EQ (nodeOf (bell), bellNode);
    EXPECT_EQ (nodeOf (box), boxNode);
    EXPECT_EQ (product (bell)->stateText, "INNER");
    EXPECT_EQ (engine.fieldNodes.at (bell).format, "VST3");
    EXPECT_EQ (engine.fieldNodes.at (box).format, "HARDWARE");
    // A box is known by its port and channel, here SYNTH and 3. Its product name is only a label
    // and does not appear.
    EXPECT_EQ (engine.fieldNodes.at (box).signature, "HW|SYNTH|3");
    EXPECT_EQ (node (box)->getName(), "OLD POLY");
}

// Which edits replace a field's node: only those of its signature.
TEST_F (GraphSync, OnlyASignatureChangeReplacesTheNode)
{
    struct Case
    {
        bool box;
        juce::Identifier property;
        juce::var value;
        bool replaced;
    };
    // A product's signature is its name alone, so even another format or kind keeps the node. A
    // box's is its port and channel. That is why a new product value replaces BELL's node but
    // merely renames a box, and why the return pair and lateness can change while the box plays.
    const Case cases[] = {
        { false, rig::product, "VESK DRONE", true },
        { false, rig::format, "AudioUnit", false },
        { false, rig::level, 0.2, false },
        { false, rig::pan, -1.0, false },
        { false, rig::kind, rig::kEffect, false },
        { true, rig::hwPort, "DRUMS", true },
        { true, rig::hwChannel, 9, true },
        { true, rig::hwPair, 2, false },
        { true, rig::late, 30.0, false },
        { true, rig::product, "NEW NAME", false },
    };
    for (const auto& k : cases)
    {
        SyncRig r ({}, { "SYNTH", "DRUMS" });
        const auto uid = k.box ? r.addBox ("OLD POLY", "SYNTH") : r.addField ("VESK BELL", rig::kInstrument);
        juce::StringArray gone;
        // Counts the fields reported as gone. A replaced node must be reported once, because what
        // others hold on to belongs to the old one; a kept node must not be reported at all.
        r.engine.onFieldGone = [&] (const juce::String& u) { gone.add (u); };
        r.engine.sync();
        const auto before = r.nodeOf (uid);
        const int makes = r.maker.makes;

        r.engine.field (uid).setProperty (k.property, k.value, nullptr);
        r.engine.sync();
        ASSERT_EQ (r.engine.fieldNodes.count (uid), 1u) << k.property.toString();
        EXPECT_EQ (r.nodeOf (uid) != before, k.replaced) << k.property.toString();
        EXPECT_EQ (gone.size(), k.replaced ? 1 : 0) << k.property.toString();
        // The old node must have left the graph as well; otherwise it would stay behind with no
        // entry pointing to it.
        EXPECT_EQ (r.engine.graph.getNodeForId (before) != nullptr, ! k.replaced) << k.property.toString();
        // Boxes do not come from the maker, so its counter says nothing about them.
        if (! k.box)
            EXPECT_EQ (r.maker.makes - makes, k.replaced ? 1 : 0) << k.property.toString();
    }
}

// A stored reason works as a mark that the product was tried. Without it each sync, and so each
// edit, would try to open a missing product again.
TEST_F (GraphSync, AMissingProductIsNotTriedAgainUntilTheReasonsAreCleared)
{
    const auto uid = addField ("VESK TORVEL", rig::kInstrument);
    engine.sync();
    EXPECT_EQ (engine.fieldNodes.count (uid), 0u);
    EXPECT_EQ (engine.loadReasons.at (uid), "NOT ON THIS COMPUTER");

    // From here on the product could be opened, so only the stored reason can hold it back. Both
    // an edit of the field itself and a new field beside it must leave it alone.
    maker.list.push_back (TestMaker::info ("VESK TORVEL", "INSTRUMENT"));
    engine.field (uid).setProperty (rig::pan, 0.5, nullptr);
    addField ("VESK GAIN", rig::kEffect);
    engine.sync();
    EXPECT_EQ (engine.fieldNodes.count (uid), 0u) << "an ordinary edit does not pick it up";

    engine.loadReasons.clear();   // what the rescan does
    engine.sync();
    EXPECT_EQ (engine.fieldNodes.count (uid), 1u);
    EXPECT_EQ (engine.loadReasons.count (uid), 0u);
}

TEST_F (GraphSync, ReloadingTheRigTriesAMissingProductAgain)
{
    const auto uid = addField ("VESK TORVEL", rig::kInstrument);
    engine.sync();
    ASSERT_EQ (engine.loadReasons.count (uid), 1u);
    maker.list.push_back (TestMaker::info ("VESK TORVEL", "INSTRUMENT"));
    // The copy keeps its uids, so an old reason would still match the field. Loading must
    // therefore drop the reasons, and it must sync too, since no sync is called here.
    engine.loadRigTree (engine.rigTree.createCopy(), "RIG");
    EXPECT_EQ (engine.fieldNodes.count (uid), 1u);
    EXPECT_TRUE (engine.loadReasons.empty());
}

TEST_F (GraphSync, LoadReasonsOfAProductThatWouldNotOpen)
{
    // The maker's own error text is shown in capitals; an empty one is replaced by a general
    // sentence, so that a field that failed is never without a reason.
    for (const auto& [error, expected] : { std::pair { "bad licence file", "BAD LICENCE FILE" },
                                           std::pair { "", "IT WOULD NOT OPEN" } })
    {
        RefusingMaker refusing;
        refusing.text = error;
        TestPortHub ports;
        // Built by hand because the engine needs the refusing maker. It is declared after the
        // maker and the ports it is given, so it is destroyed before them.
        Engine e (refusing, ports);
        juce::ValueTree f (rig::FIELD);
        f.setProperty (rig::uid, "00000000aa", nullptr).setProperty (rig::product, "VESK BELL", nullptr);
        e.rigTree.getChildWithName (rig::FIELDS).appendChild (f, nullptr);
        e.sync();
        EXPECT_EQ (e.loadReasons["00000000aa"], expected);
        EXPECT_TRUE (e.fieldNodes.empty());
    }
}

// Both outcomes have to be cleaned up: the reason of a field that never had a node, and the node
// of one that did. A reason left behind would outlive its field.
TEST_F (GraphSync, ReasonsAndNodesOfRemovedFieldsGo)
{
    const auto missing = addField ("VESK TORVEL", rig::kInstrument);
    const auto bell = addField ("VESK BELL", rig::kInstrument);
    engine.sync();
    const auto bellNode = nodeOf (bell);
    fields().removeAllChildren (nullptr);
    engine.sync();
    EXPECT_TRUE (engine.fieldNodes.empty());
    EXPECT_EQ (engine.loadReasons.count (missing), 0u);
    EXPECT_EQ (engine.graph.getNodeForId (bellNode), nullptr);
}

TEST_F (GraphSync, RemovingAFieldWhileAMacroIsArmedDisarmsIt)
{
    const auto bell = addField ("VESK BELL", rig::kInstrument);
    engine.sync();
    juce::StringArray gone;
    engine.onFieldGone = [&] (const juce::String& u) { gone.add (u); };
    // Arming waits for a parameter to be touched. With the field gone there is nothing left to
    // watch, so the macro must return to 0, none armed, and the watches must be empty.
    engine.armedMacro = 2;
    fields().removeChild (engine.field (bell), nullptr);
    engine.sync();
    EXPECT_EQ (engine.armedMacro, 0);
    EXPECT_TRUE (engine.paramWatches.empty());
    EXPECT_EQ (gone, juce::StringArray { bell });
}

// A damaged file may repeat a uid: the first FIELD keeps its node, the second does not fight it for it.
TEST_F (GraphSync, ARepeatedUidDoesNotRemakeTheNodeOnEverySync)
{
    // The 7 forces the same uid on both fields, while their products give different signatures. If
    // both were held against the one entry, each would find the other's node wrong and replace it,
    // twice in every sync.
    const auto uid = addField ("VESK BELL", rig::kInstrument, 7);
    addField ("VESK DRONE", rig::kInstrument, 7);
    engine.sync();
    const int makes = maker.makes;
    const auto first = nodeOf (uid);
    engine.sync();
    EXPECT_EQ (maker.makes, makes);
    EXPECT_EQ (nodeOf (uid), first);
    EXPECT_EQ (node (uid)->getName(), "VESK BELL");
}

// State is only meaningful to the format that wrote it. The products here open as VST3, so text
// marked AudioUnit or not marked at all must be left out. The field loads in every case; only its
// inner state is missing.
TEST_F (GraphSync, SavedStateIsAppliedOnlyInTheFormatItBelongsTo)
{
    juce::MemoryBlock saved;
    {
        TestProduct donor (TestMaker::info ("VESK BELL", "INSTRUMENT"));
        donor.stateText = "WARM";
        donor.getStateInformation (saved);
    }
    struct Case
    {
        juce::String state, stateFormat, expected;
    };
    // JUCE writes a block as its size in bytes, a dot, then the encoded text. The last two rows
    // break this form: one has text that is not valid, the other claims a size far beyond what
    // follows.
    const Case cases[] = { { saved.toBase64Encoding(), "VST3", "WARM" },
                           { saved.toBase64Encoding(), "AudioUnit", "" },
                           { saved.toBase64Encoding(), "", "" },
                           { "12.not base64 at all", "VST3", "" },
                           { "999999999999.AAAA", "VST3", "" } };
    for (const auto& k : cases)
    {
        SyncRig r;
        const auto uid = r.addField ("VESK BELL", rig::kInstrument);
        r.engine.field (uid).setProperty (rig::state, k.state, nullptr).setProperty (rig::stateFormat, k.stateFormat, nullptr);
        r.engine.sync();
        ASSERT_NE (r.product (uid), nullptr) << k.state;
        EXPECT_EQ (r.product (uid)->stateText, k.expected) << k.stateFormat << " " << k.state;
    }
}

TEST_F (GraphSync, OnLevelAndTempoAreWrittenIntoTheRunningNodes)
{
    struct Case
    {
        juce::var on, level, tempo;
        bool nodeOn;
        float nodeLevel;
        double clockTempo;
    };
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    // Level is held to 0..1.25 and tempo to 30..300, so 9.0 becomes 1.25 and "400" becomes 300.
    // Values that are not finite are not clamped but replaced by the defaults, 1.0 and 120. "fast"
    // is another matter: text without a number reads as 0, which is finite and is raised to 30.
    const Case cases[] = { { {}, {}, {}, true, 1.0f, 120.0 },   // defaults
                           { false, 0.25, 96.5, false, 0.25f, 96.5 },
                           { "0", "1.1", "400", false, 1.1f, 300.0 },
                           { true, 9.0, 10.0, true, 1.25f, 30.0 },
                           { true, -2.0, nan, true, 0.0f, 120.0 },
                           { true, nan, inf, true, 1.0f, 120.0 },
                           { true, inf, "fast", true, 1.0f, 30.0 },   // no finite number: the default, as the window shows it
                           { true, -inf, "-inf", true, 1.0f, 120.0 } };
    for (const auto& k : cases)
    {
        SyncRig r;
        const auto uid = r.addField ("VESK BELL", rig::kInstrument);
        auto f = r.engine.field (uid);
        // Removed first so that a void row means the property is absent, not that it has whatever
        // addField gave it.
        f.removeProperty (rig::on, nullptr);
        f.removeProperty (rig::level, nullptr);
        if (! k.on.isVoid())
            f.setProperty (rig::on, k.on, nullptr);
        if (! k.level.isVoid())
            f.setProperty (rig::level, k.level, nullptr);
        if (! k.tempo.isVoid())
            r.engine.rigTree.setProperty (rig::tempo, k.tempo, nullptr);
        r.engine.sync();
        ASSERT_NE (r.node (uid), nullptr);
        EXPECT_EQ (r.node (uid)->on.load(), k.nodeOn) << k.on.toString();
        EXPECT_FLOAT_EQ (r.node (uid)->level.load(), k.nodeLevel) << k.level.toString();
        EXPECT_DOUBLE_EQ (r.engine.clock.tempo.load(), k.clockTempo) << k.tempo.toString();
    }
}

TEST_F (GraphSync, HardwareBoxOpensItsPortAndIsBuiltWhateverItsReason)
{
    const auto box = addBox ("VESK TAPE", "SYNTH", 2);
    const auto loose = addBox ("LOOSE", "");
    // For a product this reason would prevent another attempt. A box has nothing to load, so it
    // must be built regardless.
    engine.loadReasons[box] = "STALE";
    engine.sync();
    EXPECT_EQ (engine.fieldNodes.count (box), 1u);
    EXPECT_EQ (engine.fieldNodes.count (loose), 1u);
    // The leading maker's word is cut from a box's name. OLD POLY, which has none, keeps its full
    // name.
    EXPECT_EQ (node (box)->getName(), "TAPE");
    EXPECT_EQ (hub.opened, 1);   // the box on SYNTH; the one without a port opens nothing
}

TEST_F (GraphSync, InputsAreOnAndOutputsOffUntilTheirPortsSayOtherwise)
{
    engine.sync();
    // Two ports plus "all", which has a node like the others but is no port: the hub's list of
    // opened inputs below does not contain it.
    EXPECT_EQ (engine.riverInNodes.size(), 3u);
    for (const auto* key : { "all", "KEYS", "PADS" })
    {
        ASSERT_EQ (engine.riverInNodes.count (key), 1u) << key;
        ASSERT_EQ (engine.riverInByPort.count (key), 1u) << key;
        EXPECT_EQ (engine.riverInByPort.at (key)->port, key);
        // Every input node points at the one table in the engine, so what is learnt there counts
        // for whichever port a message comes from.
        EXPECT_EQ (engine.riverInByPort.at (key)->learnTable, engine.learnTable.data());
    }
    EXPECT_TRUE (engine.outletNodes.empty());
    EXPECT_EQ (hub.listening, (juce::StringArray { "KEYS", "PADS" }));

    addPort ("in", "PADS", false);
    addPort ("out", "DRUMS", true);
    addPort ("out", "ELSEWHERE", true);   // not on this computer
    engine.sync();
    // Switched off, an input must vanish from both maps. The second holds plain pointers to the
    // processors, which would dangle once the node is removed.
    EXPECT_EQ (engine.riverInNodes.count ("PADS"), 0u);
    EXPECT_EQ (engine.riverInByPort.count ("PADS"), 0u);
    EXPECT_EQ (hub.listening, juce::StringArray { "KEYS" });
    EXPECT_EQ (engine.outletNodes.size(), 1u);
    EXPECT_EQ (engine.outletNodes.count ("DRUMS"), 1u);
}

TEST_F (GraphSync, TheEveryInputNodeExistsWithoutAnyInput)
{
    SyncRig r ({}, {});
    r.engine.sync();
    EXPECT_EQ (r.engine.riverInNodes.size(), 1u);
    EXPECT_EQ (r.engine.riverInNodes.count ("all"), 1u);
    EXPECT_TRUE (r.hub.listening.isEmpty());
}

// Following needs the port's messages but no place in the graph. The hub therefore opens it
// although it is off, while without a node no gate can draw from it.
TEST_F (GraphSync, AFollowedInputThatIsOffIsHeardButHasNoNode)
{
    addPort ("in", "PADS", false);
    engine.rigTree.setProperty (rig::follow, "PADS", nullptr);
    engine.sync();
    EXPECT_TRUE (hub.listening.contains ("PADS"));
    EXPECT_EQ (engine.riverInNodes.count ("PADS"), 0u);
    EXPECT_EQ (engine.followPort, "PADS");
}

// The flag is written into the running outlet, so switching the clock neither makes a new node nor
// opens the port again. Going on, off and on again checks both directions on the same node.
TEST_F (GraphSync, ClockFlagChangesOnTheKeptOutletWithoutReopeningIt)
{
    addPort ("out", "SYNTH", true);
    engine.sync();
    const auto id = engine.outletNodes.at ("SYNTH");
    auto* outlet = processorOf<Outlet> (id);
    ASSERT_NE (outlet, nullptr);
    EXPECT_FALSE (outlet->clock.load());
    const int opened = hub.opened;

    // A ValueTree is a handle to shared data, so setting properties on this variable edits the rig
    // itself. It is the only PORT, hence child 0.
    auto port = engine.rigTree.getChildWithName (rig::PORTS).getChild (0);
    for (const bool clock : { true, false, true })
    {
        port.setProperty (rig::clock, clock, nullptr);
        engine.sync();
        EXPECT_EQ (engine.outletNodes.at ("SYNTH"), id);
        EXPECT_EQ (outlet->clock.load(), clock);
    }
    EXPECT_EQ (hub.opened, opened);

    port.setProperty (rig::on, false, nullptr);
    engine.sync();
    EXPECT_TRUE (engine.outletNodes.empty());
    EXPECT_EQ (engine.graph.getNodeForId (id), nullptr);
}

// The lookups read the tree directly, so no sync is needed. Names are compared with their case:
// "keys" does not find the PORT of KEYS and gets the default for inputs. An absent PORT and a PORT
// without on are different things.
TEST_F (GraphSync, PortLookupsMatchExactly)
{
    addPort ("out", "SYNTH", true, true);
    addPort ("out", "SYNTH", false);   // only the first counts
    addPort ("in", "KEYS", false);
    juce::ValueTree bare (rig::PORT);
    bare.setProperty (rig::dir, "out", nullptr).setProperty (rig::name, "BARE", nullptr);
    engine.rigTree.getChildWithName (rig::PORTS).appendChild (bare, nullptr);

    EXPECT_TRUE (engine.portOn ("out", "SYNTH"));
    EXPECT_TRUE (engine.portClock ("SYNTH"));
    EXPECT_FALSE (engine.portOn ("out", "synth"));
    EXPECT_FALSE (engine.portOn ("in", "KEYS"));
    EXPECT_TRUE (engine.portOn ("in", "keys"));   // no PORT of that exact name: inputs default ON
    EXPECT_FALSE (engine.portOn ("out", "BARE"));  // a PORT without `on` is OFF
    EXPECT_FALSE (engine.portClock ("BARE"));
    EXPECT_FALSE (engine.portClock ("NOWHERE"));
}

TEST_F (GraphSync, SignatureOfProductsAndBoxes)
{
    juce::ValueTree f (rig::FIELD);
    f.setProperty (rig::kind, rig::kHardware, nullptr).setProperty (rig::hwPort, "SYNTH", nullptr);
    EXPECT_EQ (engine.signature (f), "HW|SYNTH|0");
    // The same tree becomes an effect but keeps its hwPort. The signature must go by the kind and
    // ignore the leftover port, and the format is not part of it either.
    f.setProperty (rig::kind, rig::kEffect, nullptr).setProperty (rig::product, "VESK GAIN", nullptr)
        .setProperty (rig::format, "VST3", nullptr);
    EXPECT_EQ (engine.signature (f), "VESK GAIN");
}

// However many nodes a sync adds or drops, the render sequence is built once, at its end.
TEST_F (GraphSync, OneRenderSequenceBuildPerSyncThatChangesTheGraph)
{
    prepare();
    BuildCounter counter (engine.graph);

    // Six fields and twelve gates go in together. GAIN takes no MIDI, so half of the MIDI gates
    // are refused, but these still get nodes. None of this may cause a build of its own.
    for (int i = 0; i < 6; ++i)
    {
        const auto uid = addField (i % 2 == 0 ? "VESK BELL" : "VESK GAIN", i % 2 == 0 ? rig::kInstrument : rig::kEffect);
        addGate (rig::kAudio, "field:" + uid, rig::kMain);
        addGate (rig::kMidi, rig::kAllMidiIn, "field:" + uid);
    }
    // Anything built before this point is not the sync's doing and must not be counted.
    counter.reset();
    engine.sync();
    EXPECT_EQ (counter.builds(), 1) << "many nodes and connections added";

    counter.reset();
    engine.sync();
    EXPECT_EQ (counter.builds(), 0) << "nothing changed: the running sequence stays";

    gates().removeAllChildren (nullptr);
    counter.reset();
    engine.sync();
    EXPECT_EQ (counter.builds(), 1) << "every gate removed";

    // With a message loop running nothing builds again; the engine's pending sync (the rig listener
    // heard the edits above) is not this sync's.
    engine.cancelPendingUpdate();
    counter.reset();
    // Lets waiting messages run. A build that a sync had merely put off would happen here and be
    // counted.
    BuildCounter::drain();
    EXPECT_EQ (counter.builds(), 0);
}

// A product that reports a new latency needs a new sequence, and its road is lined up with the others.
TEST_F (GraphSync, AProductsNewLatencyBuildsOnceAndLinesUpTheOtherRoads)
{
    prepare();
    const auto late = addField ("VESK GAIN", rig::kEffect), dry = addField ("VESK GAIN", rig::kEffect);
    for (const auto& uid : { late, dry })
    {
        addGate (rig::kAudio, "in:1", "field:" + uid);
        addGate (rig::kAudio, "field:" + uid, rig::kMain);
    }
    engine.sync();
    BuildCounter counter (engine.graph);

    // The tree is untouched, so the sync must notice the new latency from the product itself.
    product (late)->setLatencySamples (64);
    engine.sync();
    EXPECT_EQ (counter.builds(), 1) << "only a latency changed";
    counter.reset();
    engine.sync();
    EXPECT_EQ (counter.builds(), 0);

    // The stand-in reports latency without having any: the dry road comes 64 samples after it.
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    // A single impulse goes down both roads. The road that reports 64 samples lets it through at
    // 0, and the graph delays the other by 64, so equal peaks are expected at 0 and 64.
    buffer.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    engine.processBlock (buffer, midi);
    EXPECT_GT (buffer.getSample (0, 0), 0.1f);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 64), buffer.getSample (0, 0));
    // Samples 1 to 63, everything between the two peaks, must be silent.
    EXPECT_EQ (buffer.getMagnitude (0, 1, 63), 0.0f);
}

TEST_F (GraphSync, AnEmptySyncChangesNoConnectionAndMakesNothing)
{
    prepare();
    const auto gain = addField ("VESK GAIN", rig::kEffect);
    addGate (rig::kAudio, "in:1", "field:" + gain);
    addGate (rig::kAudio, "field:" + gain, rig::kMain);
    engine.sync();
    // A copy of the list, so the comparison covers each connection and not only their number.
    const auto connections = engine.graph.getConnections();
    const int nodes = engine.graph.getNumNodes(), makes = maker.makes;

    engine.sync();

    EXPECT_EQ (engine.graph.getConnections(), connections);
    EXPECT_EQ (engine.graph.getNumNodes(), nodes);
    EXPECT_EQ (maker.makes, makes);
}
