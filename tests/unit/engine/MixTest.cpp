/*
 * Writes mixing, timing and MIDI learn settings into a rig tree and checks what the engine makes
 * of them. Settings travel one way: from properties on fields, ports, links or the rig root,
 * through a sync, into atomics on the nodes, on the Master and Outlet processors and in the learn
 * table. A check of a node therefore comes after the call that carries the settings over. The
 * table-driven tests build a new SyncRig per row, so no solo or level from one row can colour the
 * next.
 */
#include "SyncFixture.h"
#include "engine/Master.h"
#include "engine/Outlet.h"
#include <algorithm>
#include <limits>

using namespace vesk::test;
using vesk::zanjara::Master;
using vesk::zanjara::Outlet;

namespace
{
// Inheriting SyncRig lets a test body use the engine and the add and lookup helpers by bare name.
// GoogleTest makes a new fixture object per test, so the rig starts afresh each time.
struct Mix : ::testing::Test, SyncRig
{
    Master* master() { return processorOf<Master> (engine.masterNode); }
};

// NaN fails every ordered comparison, so bounds written as plain less-than and greater-than tests
// would let it through to the audio. The tables below store it to see that a usable number comes
// out.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
} // namespace

// The solo rule, and that the mixer's reason text is non-empty exactly when the node is silenced.
TEST_F (Mix, MuteAndSoloSilenceExactlyWhatTheRuleSays)
{
    struct Strip
    {
        bool mute, solo, ret;
    };
    // The two vectors run in parallel: silenced[i] is what strips[i] must end up as.
    struct Case
    {
        const char* name;
        std::vector<Strip> strips;
        std::vector<bool> silenced;
    };
    // A strip's own mute wins over everything, its own solo included. Otherwise a solo anywhere
    // silences the strips that are neither soloed nor returns. In "one soloed" strip 1 goes quiet
    // while strip 2, a return, stays open; in "only a return soloed" the soloed return still
    // silences the plain strip 2.
    const Case cases[] = {
        { "nothing soloed", { { false, false, false }, { true, false, false }, { true, false, true } }, { false, true, true } },
        { "one soloed", { { false, true, false }, { false, false, false }, { false, false, true } }, { false, true, false } },
        { "soloed and muted", { { true, true, false }, { false, false, false } }, { true, true } },
        { "only a return soloed", { { false, false, true }, { false, true, true }, { false, false, false } }, { false, false, true } },
        { "two soloed", { { false, true, false }, { false, true, false }, { false, false, false } }, { false, false, true } },
    };
    for (const auto& k : cases)
    {
        SyncRig r;
        std::vector<juce::String> uids;
        for (const auto& s : k.strips)
        {
            uids.push_back (r.addField ("VESK GAIN", rig::kEffect));
            r.engine.field (uids.back()).setProperty (rig::mute, s.mute, nullptr).setProperty (rig::solo, s.solo, nullptr)
                .setProperty (rig::ret, s.ret, nullptr);
        }
        // Synced once, after the last strip is written, because a strip's state depends on the
        // solos of all the others.
        r.engine.sync();
        for (size_t i = 0; i < uids.size(); ++i)
        {
            // Stops the test here on a missing node, since the next line dereferences it.
            ASSERT_NE (r.node (uids[i]), nullptr);
            // The cast gives GoogleTest a plain bool, as vector<bool> may hand back a proxy object
            // instead.
            EXPECT_EQ (r.node (uids[i])->mute.load(), (bool) k.silenced[i]) << k.name << ", strip " << i;
            EXPECT_EQ (r.engine.mixWhy (uids[i]).isNotEmpty(), (bool) k.silenced[i]) << k.name << ", strip " << i;
        }
    }
}

// The solo is written to one field and its effect is read on the other, so solos have to be
// gathered from the fields in the tree. Gathering them from nodes would leave the gain audible.
TEST_F (Mix, ASoloOfAFieldWithoutANodeStillCounts)
{
    const auto gain = addField ("VESK GAIN", rig::kEffect);
    const auto missing = addField ("VESK TORVEL", rig::kInstrument);
    engine.field (missing).setProperty (rig::solo, true, nullptr);
    engine.sync();
    EXPECT_TRUE (node (gain)->mute.load());
}

TEST_F (Mix, PanAndMasterLevelAreBoundedOnTheirWayIn)
{
    // Held as var so that a row can give a number, a text or nothing; a void value means the
    // property is left off.
    struct Case
    {
        juce::var pan, master;
        float nodePan, masterLevel;
    };
    // Pan is held to -1..1 and the master level to 0..1.25, so 4.0 and 9.0 arrive as 1.0 and 1.25.
    // Numeric text is read as its number. NaN falls back to the value of a missing property, hence
    // a level of 1.0, but text without a number reads as 0, so "loud" gives a silent master.
    const Case cases[] = { { {}, {}, 0.0f, 1.0f },   // a rig without them
                           { -0.5, 0.75, -0.5f, 0.75f },
                           { "0.25", "1.2", 0.25f, 1.2f },
                           { 4.0, 9.0, 1.0f, 1.25f },
                           { -4.0, -1.0, -1.0f, 0.0f },
                           { notANumber, notANumber, 0.0f, 1.0f },
                           { "left", "loud", 0.0f, 0.0f } };
    for (const auto& k : cases)
    {
        SyncRig r;
        const auto uid = r.addField ("VESK BELL", rig::kInstrument);
        // Removed first so that the void row tests an absent level, whatever a new rig tree starts
        // with.
        r.engine.rigTree.removeProperty (rig::masterLevel, nullptr);
        if (! k.pan.isVoid())
            r.engine.field (uid).setProperty (rig::pan, k.pan, nullptr);
        if (! k.master.isVoid())
            r.engine.rigTree.setProperty (rig::masterLevel, k.master, nullptr);
        r.engine.sync();
        auto* m = r.processorOf<Master> (r.engine.masterNode);
        ASSERT_NE (m, nullptr);
        EXPECT_FLOAT_EQ (r.node (uid)->pan.load(), k.nodePan) << k.pan.toString();
        EXPECT_FLOAT_EQ (m->level.load(), k.masterLevel) << k.master.toString();
    }
}

TEST_F (Mix, LineUpHoldsProductsBackByTheLookaheadAndBoxesByWhatIsLeft)
{
    struct Case
    {
        juce::var lookahead, late;
        double rate;   // 0: not prepared (44100)
        int product, box;
    };
    // A product waits lookahead times rate: 20 ms at 48000 is 960 samples. A box waits only for
    // what its own lateness leaves over, (20 - 5) ms or 720 samples, and 0 once it is later than
    // the lookahead, as with 30 ms. NaN counts as 0 for either setting.
    const Case cases[] = { { 20.0, 30.0, 48000.0, 960, 0 },
                           { 20.0, 5.0, 48000.0, 960, 720 },
                           { 10.0, 0.0, 0.0, 441, 441 },
                           { 0.0, 5.0, 48000.0, 0, 0 },
                           { {}, {}, 48000.0, 0, 0 },
                           { 20.0, -50.0, 48000.0, 960, 960 },   // a box is never held back beyond the lookahead
                           { 900.0, 0.0, 48000.0, 9600, 9600 },   // the lookahead reaches the nodes within 200 ms
                           { -5.0, 0.0, 48000.0, 0, 0 },
                           { notANumber, notANumber, 48000.0, 0, 0 },
                           { 20.0, notANumber, 48000.0, 960, 960 } };
    for (const auto& k : cases)
    {
        SyncRig r ({}, { "SYNTH" });
        const auto product = r.addField ("VESK GAIN", rig::kEffect);
        const auto box = r.addBox ("OLD POLY", "SYNTH");
        if (! k.lookahead.isVoid())
            r.engine.rigTree.setProperty (rig::lookahead, k.lookahead, nullptr);
        if (! k.late.isVoid())
            r.engine.field (box).setProperty (rig::late, k.late, nullptr);
        // The prepared rows call no sync of their own, so prepare must also bring the delays up to
        // date for the new rate. The unprepared row relies on sync alone: 10 ms at 44100 is 441
        // samples.
        if (k.rate > 0.0)
            r.prepare (2, 2, k.rate);
        else
            r.engine.sync();
        EXPECT_EQ (r.node (product)->delaySamples.load(), k.product) << k.lookahead.toString() << " / " << k.late.toString();
        EXPECT_EQ (r.node (box)->delaySamples.load(), k.box) << k.lookahead.toString() << " / " << k.late.toString();
    }
}

TEST_F (Mix, AnOutputIsLateByTheLookaheadLessItsOwnLateness)
{
    struct Case
    {
        double lookahead;
        juce::var late;
        double expected;
    };
    // Here the result stays in milliseconds, where the nodes above count samples. With a lookahead
    // of 200, a port 50 late leaves 150 and one 250 late leaves 0, not -50. A negative or NaN
    // lateness counts as 0, so the full 30 remains, and a huge lookahead is cut to 200.
    const Case cases[] = { { 200.0, 250.0, 0.0 }, { 200.0, 50.0, 150.0 }, { 30.0, {}, 30.0 },
                           { 30.0, -40.0, 30.0 }, { 30.0, notANumber, 30.0 }, { 1.0e9, 0.0, 200.0 } };
    for (const auto& k : cases)
    {
        SyncRig r ({}, { "SYNTH" });
        r.addPort ("out", "SYNTH", true);
        // The port added just above is the only one, so it is child 0. Its lateness is written
        // before the sync that computes the outlet's value.
        if (! k.late.isVoid())
            r.engine.rigTree.getChildWithName (rig::PORTS).getChild (0).setProperty (rig::late, k.late, nullptr);
        r.engine.rigTree.setProperty (rig::lookahead, k.lookahead, nullptr);
        r.engine.sync();
        auto* outlet = r.processorOf<Outlet> (r.engine.outletNodes.at ("SYNTH"));
        ASSERT_NE (outlet, nullptr);
        EXPECT_DOUBLE_EQ (outlet->late.load(), k.expected) << k.lookahead << " / " << k.late.toString();
    }
}

TEST_F (Mix, PortLateIsTheFirstOutputPortOfThatExactName)
{
    // One name three times, each with its own lateness, so a wrong pick shows in the number: 5
    // would mean the direction was ignored, 99 that the last match won.
    addPort ("in", "SYNTH", true);
    addPort ("out", "SYNTH", true);
    addPort ("out", "SYNTH", true);
    // A ValueTree is a handle to shared data, so writes through this copy and its children land in
    // the engine's own tree.
    auto ports = engine.rigTree.getChildWithName (rig::PORTS);
    ports.getChild (0).setProperty (rig::late, 5.0, nullptr);
    ports.getChild (1).setProperty (rig::late, 12.5, nullptr);
    ports.getChild (2).setProperty (rig::late, 99.0, nullptr);
    EXPECT_DOUBLE_EQ (engine.portLate ("SYNTH"), 12.5);
    // A differently cased name is no match, and a port without an entry counts as not late.
    EXPECT_DOUBLE_EQ (engine.portLate ("synth"), 0.0);
    EXPECT_DOUBLE_EQ (engine.portLate ("NOWHERE"), 0.0);
}

TEST_F (Mix, TheLearnTableHoldsTheFixedLayoutAndValidLinksOnly)
{
    struct Link
    {
        juce::var channel, cc;
    };
    struct Case
    {
        const char* name;
        std::vector<Link> links;
        std::vector<int> extra;   // indices beyond the fixed layout
    };
    // A slot is (channel - 1) * 128 + controller, so channel 16 controller 127 is 15 * 128 + 127 =
    // 2047, the last one. The bad rows matter because the sum can still hit a real slot: channel 1
    // controller 200 would mark channel 2 controller 72, and channel 2 controller -1 would mark
    // channel 1 controller 127. Channel 17 would land on 2048, just past the end.
    const Case cases[] = {
        { "no links", {}, {} },
        { "channel 13 controller 10 is consumed anyway", { { 13, 10 } }, {} },
        { "channel 1 controller 7", { { 1, 7 } }, { 7 } },
        { "channel 16 controller 127", { { 16, 127 } }, { 2047 } },
        { "text values", { { "2", "64" } }, { 128 + 64 } },
        { "controller beyond 127", { { 1, 200 } }, {} },
        { "controller below 0", { { 2, -1 } }, {} },
        { "channel 0", { { 0, 5 } }, {} },
        { "channel 17", { { 17, 0 } }, {} },
        { "no channel", { { {}, 5 } }, {} },
    };
    for (const auto& k : cases)
    {
        SyncRig r;
        for (const auto& l : k.links)
        {
            juce::ValueTree link (rig::LINK);
            // Left off for the row without a channel; an absent property reads as 0, which is no
            // valid channel either.
            if (! l.channel.isVoid())
                link.setProperty (rig::channel, l.channel, nullptr);
            link.setProperty (rig::cc, l.cc, nullptr).setProperty (rig::target, "master", nullptr);
            r.engine.rigTree.getChildWithName (rig::LEARN).appendChild (link, nullptr);
        }
        r.engine.syncLearnTable();
        std::vector<int> expected;
        // The fixed layout is channel 13, controllers 5 to 56, which gives slots 1541 to 1592.
        // Controller 10 on that channel is slot 1546, so a link to it adds nothing new.
        for (int cc = 5; cc <= 56; ++cc)
            expected.push_back (12 * 128 + cc);
        expected.insert (expected.end(), k.extra.begin(), k.extra.end());
        // Vectors compare in order and the scan below collects in ascending order, while an extra
        // such as 7 was appended after 1592.
        std::sort (expected.begin(), expected.end());
        std::vector<int> marked;
        // Reads the whole table rather than the expected slots alone, so a stray mark fails the
        // test too.
        for (int i = 0; i < 2048; ++i)
            if (r.engine.learnTable[(size_t) i].load())
                marked.push_back (i);
        EXPECT_EQ (marked, expected) << k.name;
    }
}

TEST_F (Mix, ALinkRemovedLeavesTheTable)
{
    juce::ValueTree link (rig::LINK);
    link.setProperty (rig::channel, 1, nullptr).setProperty (rig::cc, 7, nullptr);
    auto learn = engine.rigTree.getChildWithName (rig::LEARN);
    learn.appendChild (link, nullptr);
    // Set after the link has joined the tree, with no sync before the check, so the change itself
    // has to mark slot 7 (channel 1, controller 7).
    link.setProperty (rig::target, "tempo", nullptr);   // any LINK property refreshes the table
    EXPECT_TRUE (engine.learnTable[7].load());
    // The removal is checked after a sync, which must clear the old mark and not just add new
    // ones.
    learn.removeChild (link, nullptr);
    engine.sync();
    EXPECT_FALSE (engine.learnTable[7].load());
}
