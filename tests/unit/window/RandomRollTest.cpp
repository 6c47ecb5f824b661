/*
 * Exercises rollRandom and swapOriginal on a small fixed rig. A roll takes the ticked sets, an
 * amount from 0 to 1 and a random source, changes levels, side channel amounts and routes as one
 * undo step, and returns the text to show. The engine keeps the state from before a series of
 * rolls as well as the last roll, and swapOriginal switches between the two. The random sources
 * are seeded, so runs repeat.
 */
#include "support/TestDoubles.h"
#include "window/RandomRoll.h"
#include <gtest/gtest.h>

using namespace vesk::zanjara;
using namespace vesk::test;

namespace
{
// An instrument into an effect into the main out, a send to a return, and a MIDI gate.
class Roll : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto rigTree = rig::empty ("ROLL");
        auto fields = rigTree.getChildWithName (rig::FIELDS);
        for (const auto& [uid, product, kind] : { std::tuple { "aaaaaaaaaa", "VESK BELL", "INSTRUMENT" },
                                                  std::tuple { "bbbbbbbbbb", "VESK GAIN", "EFFECT" },
                                                  std::tuple { "cccccccccc", "VESK GAIN", "EFFECT" } })
        {
            juce::ValueTree f (rig::FIELD);
            f.setProperty (rig::uid, uid, nullptr);
            f.setProperty (rig::product, product, nullptr);
            f.setProperty (rig::kind, kind, nullptr);
            f.setProperty (rig::level, 0.8, nullptr);
            f.setProperty (rig::pan, -0.5, nullptr);
            fields.appendChild (f, nullptr);
        }
        auto gates = rigTree.getChildWithName (rig::GATES);
        gates.appendChild (gate ("g000000001", rig::kAudio, "field:aaaaaaaaaa", "field:bbbbbbbbbb", 0.7), nullptr);
        gates.appendChild (gate ("g000000002", rig::kAudio, "field:bbbbbbbbbb", rig::kMain, 0.9), nullptr);
        gates.appendChild (gate ("g000000003", rig::kAudio, "field:aaaaaaaaaa", "field:cccccccccc", 0.3), nullptr);
        gates.appendChild (gate ("g000000004", rig::kMidi, rig::kAllMidiIn, "field:aaaaaaaaaa", 1.0), nullptr);
        engine.loadRigTree (rigTree, "RIG");
        // Empties the history, so a test that undoes everything stops at the rig as loaded.
        engine.undoManager.clearUndoHistory();
    }

    // Writes a fixed uid onto the new gate, since amount() and the tests look gates up by it.
    static juce::ValueTree gate (const juce::String& uid, const juce::String& kind, const juce::String& src, const juce::String& dst, double amount)
    {
        auto g = rig::newGate (kind, src, dst, amount);
        g.setProperty (rig::uid, uid, nullptr);
        return g;
    }

    juce::String xml() const { return engine.rigTree.toXmlString(); }
    double level (const juce::String& uid) const { return engine.field (uid)[rig::level]; }
    double amount (const juce::String& uid) const { return engine.gate (uid)[rig::amount]; }

    TestMaker maker;
    TestPortHub hub;
    Engine engine { maker, hub };
};
} // namespace

TEST_F (Roll, AtFullAmountEveryValueLandsInItsRangeAndOnlySideChannelsMove)
{
    // Forty seeds, since a single roll could land inside the ranges by luck. The 1e-6 leaves room
    // for rounding at the limits: levels run from 0.35 to 1.15, amounts from 0.05 to 1.
    for (int seed = 1; seed <= 40; ++seed)
    {
        juce::Random random (seed);
        rollRandom (engine, { "LEVELS", "SENDS" }, 1.0f, random);
        for (const auto* uid : { "aaaaaaaaaa", "bbbbbbbbbb", "cccccccccc" })
        {
            EXPECT_GE (level (uid), 0.35 - 1e-6);
            EXPECT_LE (level (uid), 1.15 + 1e-6);
            EXPECT_EQ ((double) engine.field (uid)[rig::pan], -0.5);   // pan never moves
        }
        for (const auto* uid : { "g000000001", "g000000003" })
        {
            EXPECT_GE (amount (uid), 0.05 - 1e-6);
            EXPECT_LE (amount (uid), 1.0 + 1e-6);
        }
        EXPECT_EQ (amount ("g000000002"), 0.9);   // the main out keeps its water
        EXPECT_EQ (amount ("g000000004"), 1.0);   // MIDI gates are no side channels
    }
}

TEST_F (Roll, AtNoAmountNothingMovesButTheStepIsThere)
{
    juce::Random random (7);
    EXPECT_EQ (rollRandom (engine, { "LEVELS", "SENDS", "ROUTES" }, 0.0f, random),
               "ROLLED  LEVELS SENDS ROUTES  (NEVER TEMPO, THE PORTS, THE MAIN OUT, OR INSIDE A PRODUCT)");
    // All three sets are ticked, yet an amount of 0 leaves levels, sends and routes where they
    // were; the step and both snapshots are made all the same.
    EXPECT_FLOAT_EQ ((float) level ("aaaaaaaaaa"), 0.8f);
    EXPECT_FLOAT_EQ ((float) amount ("g000000003"), 0.3f);
    for (const auto& g : engine.rigTree.getChildWithName (rig::GATES))
        EXPECT_TRUE ((bool) g[rig::on]);
    EXPECT_TRUE (engine.randomOriginal.isValid());
    EXPECT_TRUE (engine.randomRoll.isValid());
    // The undo text goes on after the label, behind a \x1f, so the tests match its start or cut it
    // there.
    EXPECT_TRUE (engine.undoManager.getUndoDescription().startsWith ("RANDOM LEVELS SENDS ROUTES (SUBTLE)\x1f"));
}

TEST_F (Roll, RoutesFlipAboutHalfTheSideChannelsAtFullAmount)
{
    int flips = 0, draws = 0;
    juce::Random random (11);
    for (int roll = 0; roll < 200; ++roll)
    {
        const bool before1 = engine.gate ("g000000001")[rig::on], before3 = engine.gate ("g000000003")[rig::on];
        rollRandom (engine, { "ROUTES" }, 1.0f, random);
        // A flip is counted against the state just before this roll, not against the rig as
        // loaded, because the gates keep changing from roll to roll.
        flips += (before1 != (bool) engine.gate ("g000000001")[rig::on]) + (before3 != (bool) engine.gate ("g000000003")[rig::on]);
        draws += 2;
        EXPECT_TRUE ((bool) engine.gate ("g000000002")[rig::on]);
    }
    // 200 rolls over two gates make 400 draws, so between 160 and 240 flips pass. The spread to
    // expect is about 10, and the fixed seed gives the same count on each run.
    EXPECT_NEAR ((double) flips / draws, 0.5, 0.1);
}

TEST_F (Roll, LabelsNameTheAmountWord)
{
    // 0.24 and 0.25 sit on either side of a limit: 0.25 is already MILD, as 0.5 is BOLD and 0.8 is
    // WILD.
    const std::vector<std::pair<float, const char*>> cases { { 0.24f, "SUBTLE" }, { 0.25f, "MILD" }, { 0.5f, "BOLD" }, { 0.8f, "WILD" } };
    for (const auto& [a, word] : cases)
    {
        juce::Random random (1);
        rollRandom (engine, { "SENDS", "ROUTES" }, a, random);
        EXPECT_TRUE (engine.undoManager.getUndoDescription().startsWith (juce::String ("RANDOM SENDS ROUTES (") + word + ")\x1f"))
            << engine.undoManager.getUndoDescription();
    }
    juce::Random random (1);
    EXPECT_EQ (rollRandom (engine, {}, 1.0f, random), "NOTHING TICKED");
}

TEST_F (Roll, OriginalAndBackToRandomSwapByUidAndUndoRestoresTheXml)
{
    const auto before = xml();
    juce::Random random (3);
    rollRandom (engine, { "LEVELS", "SENDS", "ROUTES" }, 1.0f, random);
    // The second roll belongs to the same series, so the original stays the rig from before the
    // first.
    rollRandom (engine, { "LEVELS", "SENDS", "ROUTES" }, 1.0f, random);
    const auto secondRoll = xml();

    // A change after the rolls that ORIGINAL puts back, and two it leaves alone.
    auto bell = engine.field ("aaaaaaaaaa");
    Engine::step (engine.undoManager, "CHANGE");
    bell.setProperty (rig::on, false, &engine.undoManager);
    bell.setProperty (rig::mute, true, nullptr);

    swapOriginal (engine);
    EXPECT_TRUE (engine.showingOriginal);
    EXPECT_EQ (level ("aaaaaaaaaa"), 0.8);
    // Read with a default of true: the fixture makes its fields without the on property, and a
    // missing one counts as on.
    EXPECT_TRUE ((bool) engine.field ("aaaaaaaaaa").getProperty (rig::on, true));
    EXPECT_TRUE ((bool) engine.field ("aaaaaaaaaa")[rig::mute]);
    EXPECT_EQ (amount ("g000000003"), 0.3);

    swapOriginal (engine);
    EXPECT_FALSE (engine.showingOriginal);
    // mute was written outside the undo manager and no swap touches it, so it has to be taken off
    // by hand before the XML can match. The change to on needs no such care: BACK TO RANDOM brings
    // the second roll's own values back.
    bell.removeProperty (rig::mute, nullptr);
    EXPECT_EQ (xml(), secondRoll);

    juce::StringArray labels;
    for (const auto& d : engine.undoManager.getUndoDescriptions())
        labels.add (d.upToFirstOccurrenceOf ("\x1f", false, false));
    // Newest first. Both swaps are undo steps too, so five steps lead back to the rig as loaded.
    EXPECT_EQ (labels.joinIntoString ("|"), "BACK TO RANDOM|ORIGINAL|CHANGE|RANDOM LEVELS SENDS ROUTES (WILD)|RANDOM LEVELS SENDS ROUTES (WILD)");

    while (engine.undoManager.canUndo())
        engine.undoManager.undo();
    EXPECT_EQ (xml(), before);
}

TEST_F (Roll, AnArmedMacroCannotSplitTheRoll)
{
    // Only fields and gates are compared, so what arming and mapping write to the macro tree can't
    // upset the match.
    const auto mix = [this] { return engine.rigTree.getChildWithName (rig::FIELDS).toXmlString()
                                     + engine.rigTree.getChildWithName (rig::GATES).toXmlString(); };
    const auto before = mix();
    engine.armMacroMap (1);
    juce::Random random (5);
    rollRandom (engine, { "LEVELS", "SENDS" }, 1.0f, random);
    EXPECT_EQ (engine.batchDepth, 0);
    // The first level written became a mapping inside the roll's own step: one UNDO takes both back.
    EXPECT_EQ (engine.macroTree (1, false).getNumChildren(), 1);
    engine.undoManager.undo();
    EXPECT_FALSE (engine.undoManager.canUndo());
    EXPECT_EQ (mix(), before);
    EXPECT_EQ (engine.macroTree (1, false).getNumChildren(), 0);
}

TEST_F (Roll, ARollWhileTheOriginalShowsStartsANewSeries)
{
    juce::Random random (9);
    rollRandom (engine, { "LEVELS" }, 1.0f, random);
    swapOriginal (engine);
    engine.field ("aaaaaaaaaa").setProperty (rig::level, 0.5, &engine.undoManager);
    rollRandom (engine, { "LEVELS" }, 1.0f, random);
    // The level was set to 0.5 while the original was showing, so this roll keeps the 0.5 as its
    // original, not the 0.8 from before the first roll.
    EXPECT_EQ ((double) engine.randomOriginal.getChildWithName (rig::FIELDS).getChild (0)[rig::level], 0.5);

    // Loading a rig ends the series.
    engine.loadRigTree (rig::empty ("OTHER"), "RIG");
    EXPECT_FALSE (engine.randomOriginal.isValid());
    swapOriginal (engine);   // nothing to swap: no step
    EXPECT_FALSE (engine.undoManager.getUndoDescription().startsWith ("ORIGINAL"));
}
