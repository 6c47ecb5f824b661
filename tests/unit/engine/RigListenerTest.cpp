/*
 * Checks which edits of the rig go straight into the running nodes and which ones schedule a sync
 * of the audio graph. ListenerRig sets up a prepared rig with several kinds of parts and clears
 * pending work, so a case starts with nothing scheduled. Two tables then pin both sides: live
 * values leave the graph untouched, other changes leave an update pending. The remaining tests
 * cover several edits sharing one sync, undo and loading with the sound kept, playing without a
 * message loop, a followed tempo and a one-time note callback.
 */
#include "SyncFixture.h"
#include "engine/Compuerta.h"
#include "engine/LoopGate.h"
#include "engine/Master.h"
#include "engine/MidiGate.h"
#include "engine/Outlet.h"
#include <functional>

using namespace vesk::test;
using vesk::zanjara::Compuerta;
using vesk::zanjara::LoopOut;
using vesk::zanjara::Master;
using vesk::zanjara::MidiGate;
using vesk::zanjara::Outlet;

namespace
{
/** A prepared rig with a product, a box, an audio gate, a loop, a MIDI gate, an output port and a link. */
struct ListenerRig : SyncRig
{
    ListenerRig() : SyncRig ({ "KEYS" }, { "SYNTH" })
    {
        gain = addField ("VESK GAIN", rig::kEffect);
        bell = addField ("VESK BELL", rig::kInstrument);
        boxUid = addBox ("OLD POLY", "SYNTH");
        audio = addGate (rig::kAudio, "in:1", "field:" + gain);
        // A gate from gain back to itself; the loop flag is set on the next line. Its amount of
        // 0.4 lets the case that sets 0.2 see a change.
        loop = addGate (rig::kAudio, "field:" + gain, "field:" + gain, 0.4);
        gate (loop).setProperty (rig::loop, true, nullptr);
        midi = addGate (rig::kMidi, "midiin:KEYS", "field:" + bell);
        addGate (rig::kAudio, "field:" + gain, rig::kMain);
        addPort ("out", "SYNTH", true);
        juce::ValueTree link (rig::LINK);
        link.setProperty (rig::channel, 1, nullptr).setProperty (rig::cc, 7, nullptr).setProperty (rig::target, "master", nullptr);
        engine.rigTree.getChildWithName (rig::LEARN).appendChild (link, nullptr);
        prepare();
        // The counter is attached once the first build has been made, and the pending update and
        // queued messages are cleared after it. Otherwise a case could mistake leftovers of the
        // setup for its own work.
        counter = std::make_unique<BuildCounter> (engine.graph);
        engine.cancelPendingUpdate();
        BuildCounter::drain();
    }

    juce::ValueTree outPort() { return engine.rigTree.getChildWithName (rig::PORTS).getChild (0); }
    juce::ValueTree link() { return engine.rigTree.getChildWithName (rig::LEARN).getChild (0); }

    juce::String gain, bell, boxUid, audio, loop, midi;
    // Refers to the graph of the engine in SyncRig; as a member of the derived struct it is
    // destroyed before that base.
    std::unique_ptr<BuildCounter> counter;
};

// Gives each TEST_F a freshly drained rig. The table tests use plain TEST and build a ListenerRig
// per case instead.
struct RigListener : ::testing::Test, ListenerRig
{
};
} // namespace

// Values the running nodes take as atomics go straight in: no sync is scheduled and nothing is rebuilt.
TEST (RigListenerPush, LiveValuesNeverRebuildTheGraph)
{
    // change edits the tree, and reached reads the value back from the running side, not from the
    // tree, so it shows that the listener passed it on.
    struct Case
    {
        const char* name;
        std::function<void (ListenerRig&)> change;
        std::function<bool (ListenerRig&)> reached;
    };
    // Values out of range arrive clamped: level 40 as 1.25, tempo 400 as 300, gate amount 3 as 1.
    // A removed level arrives as 0.
    const Case cases[] = {
        { "field level", [] (ListenerRig& r) { r.engine.field (r.gain).setProperty (rig::level, 0.3, nullptr); },
          [] (ListenerRig& r) { return r.node (r.gain)->level.load() == 0.3f; } },
        { "field level out of range", [] (ListenerRig& r) { r.engine.field (r.gain).setProperty (rig::level, 40.0, nullptr); },
          [] (ListenerRig& r) { return r.node (r.gain)->level.load() == 1.25f; } },
        { "field level removed", [] (ListenerRig& r) { r.engine.field (r.gain).removeProperty (rig::level, nullptr); },
          [] (ListenerRig& r) { return r.node (r.gain)->level.load() == 0.0f; } },
        { "field on", [] (ListenerRig& r) { r.engine.field (r.gain).setProperty (rig::on, false, nullptr); },
          [] (ListenerRig& r) { return ! r.node (r.gain)->on.load(); } },
        { "field pan", [] (ListenerRig& r) { r.engine.field (r.gain).setProperty (rig::pan, -0.5, nullptr); },
          [] (ListenerRig& r) { return r.node (r.gain)->pan.load() == -0.5f; } },
        { "field mute", [] (ListenerRig& r) { r.engine.field (r.gain).setProperty (rig::mute, true, nullptr); },
          [] (ListenerRig& r) { return r.node (r.gain)->mute.load(); } },
        { "field solo", [] (ListenerRig& r) { r.engine.field (r.gain).setProperty (rig::solo, true, nullptr); },
          [] (ListenerRig& r) { return r.node (r.bell)->mute.load() && ! r.node (r.gain)->mute.load(); } },
        { "field ret",
          [] (ListenerRig& r)
          {
              // The solo mutes bell, and ret on bell then lifts that mute. Without the first line
              // the check would hold even if ret did nothing.
              r.engine.field (r.gain).setProperty (rig::solo, true, nullptr);
              r.engine.field (r.bell).setProperty (rig::ret, true, nullptr);
          },
          [] (ListenerRig& r) { return ! r.node (r.bell)->mute.load(); } },
        { "field late", [] (ListenerRig& r)
          {
              // What a field waits is the lookahead less its own late time, in samples: at 48 per
              // millisecond the box gets (20 - 5) * 48 = 720 and gain, with no late time, 20 * 48
              // = 960.
              r.engine.rigTree.setProperty (rig::lookahead, 20.0, nullptr);
              r.engine.field (r.boxUid).setProperty (rig::late, 5.0, nullptr);
          },
          [] (ListenerRig& r) { return r.node (r.boxUid)->delaySamples.load() == 720 && r.node (r.gain)->delaySamples.load() == 960; } },
        { "field state, format", [] (ListenerRig& r)
          {
              // No node value is read back here, so reached is always true and the case rests on
              // the checks that nothing is scheduled or built.
              r.engine.field (r.gain).setProperty (rig::state, "3.abc", nullptr);
              r.engine.field (r.gain).setProperty (rig::stateFormat, "AudioUnit", nullptr);
              r.engine.field (r.gain).setProperty (rig::format, "AudioUnit", nullptr);
          },
          [] (ListenerRig&) { return true; } },
        { "master level", [] (ListenerRig& r) { r.engine.rigTree.setProperty (rig::masterLevel, 0.6, nullptr); },
          [] (ListenerRig& r) { return r.processorOf<Master> (r.engine.masterNode)->level.load() == 0.6f; } },
        { "tempo", [] (ListenerRig& r) { r.engine.rigTree.setProperty (rig::tempo, 400.0, nullptr); },
          [] (ListenerRig& r) { return r.engine.clock.tempo.load() == 300.0; } },
        { "port late", [] (ListenerRig& r)
          {
              r.engine.rigTree.setProperty (rig::lookahead, 20.0, nullptr);
              // The outlet takes milliseconds: lookahead 20 less 8 leaves 12.
              r.outPort().setProperty (rig::late, 8.0, nullptr);
          },
          [] (ListenerRig& r) { return r.processorOf<Outlet> (r.engine.outletNodes.at ("SYNTH"))->late.load() == 12.0; } },
        { "gate on and amount", [] (ListenerRig& r)
          {
              r.gate (r.audio).setProperty (rig::on, false, nullptr);
              r.gate (r.audio).setProperty (rig::amount, 0.25, nullptr);
          },
          [] (ListenerRig& r)
          {
              auto* c = r.processorOf<Compuerta> (r.gateNode (r.audio));
              return ! c->on.load() && c->amount.load() == 0.25f;
          } },
        { "gate amount out of range", [] (ListenerRig& r) { r.gate (r.audio).setProperty (rig::amount, 3.0, nullptr); },
          [] (ListenerRig& r) { return r.processorOf<Compuerta> (r.gateNode (r.audio))->amount.load() == 1.0f; } },
        { "loop amount", [] (ListenerRig& r) { r.gate (r.loop).setProperty (rig::amount, 0.2, nullptr); },
          [] (ListenerRig& r) { return r.processorOf<LoopOut> (r.gateNode (r.loop))->amount.load() == 0.2f; } },
        { "MIDI gate shape", [] (ListenerRig& r)
          {
              // ValueTree handles share one node, so the writes through g change the gate in the
              // rig, and each one that alters a value sends its own callback.
              auto g = r.gate (r.midi);
              g.setProperty (rig::transpose, -12, nullptr).setProperty (rig::channel, 2, nullptr).setProperty (rig::channelOut, 5, nullptr);
              g.setProperty (rig::lowest, 10, nullptr).setProperty (rig::highest, 90, nullptr).setProperty (rig::velLow, 5, nullptr);
              g.setProperty (rig::velHigh, 100, nullptr).setProperty (rig::velFixed, 64, nullptr).setProperty (rig::octDown, true, nullptr);
              g.setProperty (rig::octUp, true, nullptr).setProperty (rig::on, false, nullptr);
          },
          [] (ListenerRig& r)
          {
              auto* m = r.processorOf<MidiGate> (r.gateNode (r.midi));
              return m->transpose.load() == -12 && m->channel.load() == 2 && m->channelOut.load() == 5 && m->lowest.load() == 10
                     && m->highest.load() == 90 && m->velLow.load() == 5 && m->velHigh.load() == 100 && m->velFixed.load() == 64
                     && m->octDown.load() && m->octUp.load() && ! m->on.load();
          } },
        { "link", [] (ListenerRig& r) { r.link().setProperty (rig::cc, 9, nullptr); },
          [] (ListenerRig& r) { return r.engine.learnTable[9].load() && ! r.engine.learnTable[7].load(); } },
    };
    for (const auto& k : cases)
    {
        ListenerRig r;
        const auto connections = r.engine.graph.getConnections();
        // The graph's size before the change. listens serves as a count of syncs, since a sync
        // makes the hub listen again.
        const int nodes = r.engine.graph.getNumNodes(), listens = r.hub.listens;
        r.counter->reset();

        k.change (r);
        // Has to come before the drain, which would run a pending update and clear the flag.
        EXPECT_FALSE (r.engine.isUpdatePending()) << k.name;
        EXPECT_TRUE (k.reached (r)) << k.name;
        // Lets posted work run, so a build queued by another route would show in the counts below.
        BuildCounter::drain();
        EXPECT_EQ (r.counter->builds(), 0) << k.name;
        EXPECT_EQ (r.hub.listens, listens) << k.name << ": no sync ran";
        EXPECT_EQ (r.engine.graph.getConnections(), connections) << k.name;
        EXPECT_EQ (r.engine.graph.getNumNodes(), nodes) << k.name;
    }
}

TEST (RigListenerPush, EveryOtherChangeSchedulesASync)
{
    struct Case
    {
        const char* name;
        std::function<void (ListenerRig&)> change;
    };
    const Case cases[] = {
        { "rig name", [] (ListenerRig& r) { r.engine.rigTree.setProperty (rig::name, "OTHER", nullptr); } },
        { "follow", [] (ListenerRig& r) { r.engine.rigTree.setProperty (rig::follow, "KEYS", nullptr); } },
        { "scene bars", [] (ListenerRig& r) { r.engine.rigTree.setProperty (rig::sceneBars, 2.0, nullptr); } },
        { "product", [] (ListenerRig& r) { r.engine.field (r.bell).setProperty (rig::product, "VESK DRONE", nullptr); } },
        { "kind", [] (ListenerRig& r) { r.engine.field (r.bell).setProperty (rig::kind, rig::kEffect, nullptr); } },
        { "hwPort", [] (ListenerRig& r) { r.engine.field (r.boxUid).setProperty (rig::hwPort, "", nullptr); } },
        { "hwChannel", [] (ListenerRig& r) { r.engine.field (r.boxUid).setProperty (rig::hwChannel, 4, nullptr); } },
        { "hwPair", [] (ListenerRig& r) { r.engine.field (r.boxUid).setProperty (rig::hwPair, 2, nullptr); } },
        { "gate dst", [] (ListenerRig& r) { r.gate (r.audio).setProperty (rig::dst, rig::kMain, nullptr); } },
        { "gate src", [] (ListenerRig& r) { r.gate (r.audio).setProperty (rig::src, "in:2", nullptr); } },
        { "gate kind", [] (ListenerRig& r) { r.gate (r.audio).setProperty (rig::kind, rig::kMidi, nullptr); } },
        { "gate loop", [] (ListenerRig& r) { r.gate (r.audio).setProperty (rig::loop, true, nullptr); } },
        { "port on", [] (ListenerRig& r) { r.outPort().setProperty (rig::on, false, nullptr); } },
        { "port clock", [] (ListenerRig& r) { r.outPort().setProperty (rig::clock, true, nullptr); } },
        { "a child added", [] (ListenerRig& r) { r.addField ("VESK DRONE", rig::kInstrument); } },
        { "a child removed", [] (ListenerRig& r) { r.gates().removeChild (0, nullptr); } },
        { "under scenes", [] (ListenerRig& r)
          {
              // Each append schedules a sync by itself. Cancelling after both leaves the slot
              // property as the one change that can set the flag.
              juce::ValueTree scenes (rig::SCENES);
              r.engine.rigTree.appendChild (scenes, nullptr);
              r.engine.cancelPendingUpdate();
              juce::ValueTree scene (rig::SCENE);
              scenes.appendChild (scene, nullptr);
              r.engine.cancelPendingUpdate();
              scene.setProperty (rig::slot, 1, nullptr);
          } },
    };
    for (const auto& k : cases)
    {
        ListenerRig r;
        k.change (r);
        // The rig starts with nothing pending, so the flag must come from the change. The sync
        // itself is not run.
        EXPECT_TRUE (r.engine.isUpdatePending()) << k.name;
    }
}

TEST_F (RigListener, ManyChangesBeforeTheLoopRunsLeadToOneSync)
{
    // Counts are taken here and compared as differences, since the setup has already synced and
    // made products.
    const int listens = hub.listens, makes = maker.makes;
    counter->reset();
    engine.field (bell).setProperty (rig::product, "VESK DRONE", nullptr);
    engine.field (gain).setProperty (rig::product, "VESK KEEPER", nullptr);
    gate (audio).setProperty (rig::dst, "field:" + bell, nullptr);
    EXPECT_EQ (node (bell)->getName(), "VESK BELL") << "nothing changes before the loop runs";
    BuildCounter::drain();
    EXPECT_EQ (hub.listens - listens, 1);
    EXPECT_EQ (counter->builds(), 1) << "one build, however long the loop runs";
    // Two fields changed product, so two are made; the box and the gates need none.
    EXPECT_EQ (maker.makes - makes, 2);
    EXPECT_EQ (node (bell)->getName(), "VESK DRONE");
    EXPECT_EQ (node (gain)->getName(), "VESK KEEPER");
}

TEST_F (RigListener, ATransposeReachesTheRunningGateAndADestinationRebuilds)
{
    // Kept to compare after the rebuild: the gate node has to survive a change of destination,
    // with its connection moved from bell to drone.
    auto* m = processorOf<MidiGate> (gateNode (midi));
    gate (midi).setProperty (rig::transpose, 5, nullptr);
    EXPECT_EQ (m->transpose.load(), 5);
    EXPECT_FALSE (engine.isUpdatePending());

    const auto drone = addField ("VESK DRONE", rig::kInstrument);
    gate (midi).setProperty (rig::dst, "field:" + drone, nullptr);
    BuildCounter::drain();
    EXPECT_EQ (processorOf<MidiGate> (gateNode (midi)), m);
    EXPECT_TRUE (engine.graph.isConnected (gateNode (midi), nodeOf (drone)));
    EXPECT_FALSE (engine.graph.isConnected (gateNode (midi), nodeOf (bell)));
}

TEST_F (RigListener, RemovingAFieldAndUndoingBringsItsSoundBack)
{
    // Set on the running product and not written to the rig, so it can return only if removing the
    // field carries the sound along.
    product (gain)->stateText = "NEVER SAVED";
    product (gain)->gain->set (0.5f);
    Engine::step (engine.undoManager, "FILL IN");
    fields().removeChild (engine.field (gain), &engine.undoManager);
    engine.sync();
    EXPECT_EQ (engine.fieldNodes.count (gain), 0u);

    ASSERT_TRUE (engine.undoManager.undo());
    engine.sync();
    ASSERT_NE (product (gain), nullptr);
    EXPECT_EQ (product (gain)->stateText, "NEVER SAVED");
    EXPECT_FLOAT_EQ (product (gain)->gain->get(), 0.5f);
}

TEST_F (RigListener, LoadingAndUndoingTheLoadBringsThePreviousRigBackWithItsSound)
{
    product (gain)->stateText = "BEFORE";
    // Inside its own initialiser the local name already hides the member function, hence this->.
    const int gates = this->gates().getNumChildren();
    juce::StringArray gone;
    engine.onFieldGone = [&] (const juce::String& u) { gone.add (u); };
    engine.armedMacro = 3;

    auto other = rig::empty ("OTHER");
    engine.loadRigTree (other, "RIG OTHER");
    EXPECT_EQ (engine.armedMacro, 0);
    // Gain, bell and the box each report once.
    EXPECT_EQ (gone.size(), 3);
    EXPECT_EQ (engine.rigTree[rig::name].toString(), "OTHER");
    EXPECT_TRUE (engine.fieldNodes.empty());
    EXPECT_TRUE (engine.gateNodes.empty());
    // The old nodes are gone and nothing is pending, so the load did its work before returning and
    // left none to the message loop.
    EXPECT_FALSE (engine.isUpdatePending());
    EXPECT_TRUE (engine.undoManager.getUndoDescription().startsWith ("RIG OTHER"));

    ASSERT_TRUE (engine.undoManager.undo());
    engine.sync();
    EXPECT_EQ (engine.rigTree[rig::name].toString(), "NEW RIG");
    EXPECT_EQ (this->gates().getNumChildren(), gates);
    ASSERT_NE (product (gain), nullptr);
    EXPECT_EQ (product (gain)->stateText, "BEFORE");
}

TEST_F (RigListener, LoadingATreeWithoutContainersOrAnInvalidTree)
{
    juce::ValueTree bare (rig::RIG);
    // A RIG with nothing but an out of range tempo. Loading must add the four containers and still
    // hold the tempo to 300.
    bare.setProperty (rig::tempo, 400.0, nullptr);
    engine.loadRigTree (bare, "RIG");
    for (const auto* type : { &rig::FIELDS, &rig::GATES, &rig::PORTS, &rig::LEARN })
        EXPECT_TRUE (engine.rigTree.getChildWithName (*type).isValid()) << type->toString();
    EXPECT_EQ (engine.clock.tempo.load(), 300.0);

    // An invalid tree is replaced by a valid one with no children or properties; unlike a bare RIG
    // it does not get containers.
    engine.loadRigTree ({}, "RIG");
    EXPECT_TRUE (engine.rigTree.isValid());
    EXPECT_EQ (engine.rigTree.getNumChildren(), 0);
    EXPECT_EQ (engine.rigTree.getNumProperties(), 0);
    EXPECT_TRUE (engine.fieldNodes.empty());
    EXPECT_TRUE (engine.gateNodes.empty());
}

// The command line and the export have no message loop: preparing again after a load builds at once.
TEST (RigListenerLoad, PreparingAgainAfterALoadPlaysWithoutAMessageLoop)
{
    // Once on an engine straight from its setup and once on one already prepared at 44100, whose
    // products must end up at 48000.
    for (const bool preparedBefore : { false, true })
    {
        SyncRig source;
        const auto gain = source.addField ("VESK GAIN", rig::kEffect);
        source.addGate (rig::kAudio, "in:1", "field:" + gain, 0.5);
        source.addGate (rig::kAudio, "field:" + gain, rig::kMain);

        SyncRig r;
        if (preparedBefore)
            r.engine.prepareFor (44100.0);
        r.engine.loadRigTree (source.engine.rigTree, "RIG");
        r.engine.prepareFor (48000.0);
        // prepareFor must have built the graph itself, as nothing here would run a pending update.
        EXPECT_FALSE (r.engine.isUpdatePending());
        ASSERT_NE (r.product (gain), nullptr);
        EXPECT_EQ (r.product (gain)->preparedRate, 48000.0);
        const auto out = r.render (0.8f);
        // The input 0.8 times the first gate's 0.5 gives 0.4, so the rest of the path has to pass
        // it on unchanged.
        EXPECT_NEAR (out.getSample (0, 100), 0.4f, 1.0e-4f) << (preparedBefore ? "prepared before" : "fresh");
        EXPECT_NEAR (out.getSample (1, 500), 0.4f, 1.0e-4f);
    }
}

TEST_F (RigListener, AFollowedTempoIsWrittenBackWithoutAnUndoStep)
{
    engine.undoManager.clearUndoHistory();
    engine.rigTree.setProperty (rig::follow, "KEYS", nullptr);
    // Written to the clock directly, as a followed port would do; the timer then copies it into
    // the rig.
    engine.clock.tempo.store (126.4);
    engine.timerCallback();
    EXPECT_DOUBLE_EQ ((double) engine.rigTree[rig::tempo], 126.4);
    EXPECT_FALSE (engine.undoManager.canUndo());

    engine.rigTree.setProperty (rig::follow, "", nullptr);
    engine.rigTree.setProperty (rig::tempo, 120.0, nullptr);
    // Must come after the rig's tempo is set, because that change pushes 120 into the clock. With
    // follow empty, the timer leaves the rig at 120 although the clock says 126.4.
    engine.clock.tempo.store (126.4);
    engine.timerCallback();
    EXPECT_DOUBLE_EQ ((double) engine.rigTree[rig::tempo], 120.0);
}

TEST_F (RigListener, TheNextNoteCallbackFiresOnce)
{
    std::vector<int> notes;
    {
        // onNextNote is assigned under midiLock. The inner block releases the lock before the note
        // is injected.
        const juce::ScopedLock sl (engine.midiLock);
        engine.onNextNote = [&] (int note) { notes.push_back (note); };
    }
    ASSERT_TRUE (hub.inject ("KEYS", juce::MidiMessage::noteOn (1, 61, (juce::uint8) 90)));
    engine.timerCallback();
    // If the callback were still set after the first note, this one and its timer tick would add
    // 62 to the list.
    ASSERT_TRUE (hub.inject ("KEYS", juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90)));
    engine.timerCallback();
    EXPECT_EQ (notes, std::vector<int> { 61 });
}
