/*
 * Tests the mixer page as a whole: which strips it builds from the rig, where their controls sit,
 * and how they keep up with the engine. A changed value reaches the existing strips at once, while
 * an added product or send, or a changed return flag, marks the page dirty and the strips are
 * built again at the next tick. A pointer to a strip therefore holds until such a tick. Tests
 * usually fill the rig first and then call page(), which builds the view on its first call.
 */
#include "MixerFixture.h"
#include "engine/Master.h"
#include "support/Gui.h"

using namespace vesk;
using namespace vesk::test;

namespace
{
// Gives the uids in the order the page holds its strips, so one comparison covers both which
// strips exist and how they are sorted.
juce::StringArray stripUids (MixerView& page)
{
    juce::StringArray uids;
    for (const auto& s : page.strips)
        uids.add (s->uid);
    return uids;
}

// Gives the uid of the return behind each send, in row order, so a test can compare the choice of
// returns and their order together.
juce::StringArray sendReturns (const MixerView::Strip& s)
{
    juce::StringArray r;
    for (const auto& send : s.sends)
        r.add (send.ret);
    return r;
}
} // namespace

TEST_F (MixerPage, StripsInRigOrderReturnsLastMidiToolsLeftOut)
{
    // GAIN is added first and still has to come last, because returns follow the other strips.
    // SHIFTER is added and must get no strip at all.
    const auto gain = add ("VESK GAIN", true);
    const auto bell = add ("VESK BELL");
    add ("VESK SHIFTER");
    auto& p = page();

    ASSERT_EQ (stripUids (p), texts ({ bell, gain }));
    EXPECT_EQ (strip (0).getBounds(), juce::Rectangle<int> (0, 0, 104, p.viewport.getHeight()));
    EXPECT_EQ (strip (1).getX(), 124) << "108 and the 16 before the first return";
    EXPECT_EQ (sendReturns (strip (0)), juce::StringArray (gain));
    EXPECT_TRUE (strip (1).sends.empty()) << "no send to itself";
    EXPECT_TRUE (strip (1).ret);
    EXPECT_EQ (strip (0).name, "BELL");

    // A 104-pixel strip with one send: its controls where a user finds them.
    auto& s = strip (0);
    const int h = s.getHeight();
    EXPECT_EQ (s.light.getBounds(), juce::Rectangle<int> (8, 8, 14, 14));
    // The one send row takes y 46 to 80, and PAN starts 6 pixels below it at 86. The controls
    // further down move with the number of sends, so these numbers hold for one send.
    EXPECT_EQ (s.sends[0].knob->getBounds(), juce::Rectangle<int> (8, 46, 34, 34));
    EXPECT_EQ (s.pan.getBounds(), juce::Rectangle<int> (32, 86, 40, 40));
    EXPECT_EQ (s.mute.getBounds(), juce::Rectangle<int> (10, 132, 40, 22));
    EXPECT_EQ (s.solo.getBounds(), juce::Rectangle<int> (54, 132, 40, 22));
    EXPECT_EQ (s.level.getBounds(), juce::Rectangle<int> (8, 162, 62, h - 6 - 18 - 162));
    // The meter is 6 pixels shorter than the fader at either end: it starts at 162 + 6 = 168 and
    // is 12 less in height.
    EXPECT_EQ (s.meterArea, juce::Rectangle<float> (80.0f, 168.0f, 10.0f, (float) (h - 6 - 18 - 162 - 12)));
    EXPECT_EQ (p.master->getBounds(), juce::Rectangle<int> (1128 - 124, 66, 124, 592 - 66));
    EXPECT_EQ (p.addReturn.getBounds(), juce::Rectangle<int> (0, 21, 110, 24));
    EXPECT_EQ (p.macros->getBounds(), juce::Rectangle<int> (124, 4, 1128 - 124, 58));
    // The viewport ends 134 pixels from the right edge: 124 for the master strip and a gap of 10.
    EXPECT_EQ (p.viewport.getBounds(), juce::Rectangle<int> (0, 66, 1128 - 134, 592 - 66));
}

TEST_F (MixerPage, AStripIsNeverCutOffAtTheBottom)
{
    // Without a scroll bar the strips take the whole body; with one, what it leaves.
    add ("VESK BELL");
    auto& p = page();
    EXPECT_FALSE (p.viewport.getHorizontalScrollBar().isVisible());
    EXPECT_EQ (strip (0).getHeight(), 592 - 66);
    EXPECT_GE (p.content.getHeight(), strip (0).getBottom());

    // Eleven more strips make twelve, and 12 * 108 = 1296 pixels no longer fit into the 994 of the
    // viewport. The bar that appears takes 10 pixels of height, which the strips have to give up.
    for (int i = 0; i < 11; ++i)
        add ("VESK DRONE");
    tick();
    ASSERT_EQ (p.strips.size(), 12u);
    EXPECT_TRUE (p.viewport.getHorizontalScrollBar().isVisible());
    EXPECT_EQ (strip (0).getHeight(), 592 - 66 - 10);
    EXPECT_EQ (p.content.getWidth(), 12 * 108);
    EXPECT_LE (strip (11).getBottom(), p.viewport.getMaximumVisibleHeight());
}

TEST_F (MixerPage, FiveReturnsGiveAtMostFourSendsAndNoneThatLoopsBack)
{
    // BELL comes first, so strip i + 1 belongs to returns[i]. The expectations below rely on that
    // offset.
    const auto bell = add ("VESK BELL");
    juce::StringArray returns;
    for (int i = 0; i < 5; ++i)
        returns.add (add ("VESK GAIN", true));
    // The first return already runs into the second: the second may not send back to it.
    engine.addGate (rig::kAudio, "field:" + returns[0], "field:" + returns[1]);
    engine.undoManager.clearUndoHistory();
    auto& p = page();

    ASSERT_EQ (p.strips.size(), 6u);
    // Five returns are open to BELL, and the limit drops the last. The first return skips itself
    // and so has exactly four left.
    EXPECT_EQ (sendReturns (strip (0)), texts ({ returns[0], returns[1], returns[2], returns[3] }));
    EXPECT_EQ (sendReturns (strip (1)), texts ({ returns[1], returns[2], returns[3], returns[4] }));
    EXPECT_EQ (sendReturns (strip (2)), texts ({ returns[2], returns[3], returns[4] }))
        << "the second return does not send back into the first, which runs into it";
    // Each send row pushes PAN down by 34 pixels.
    EXPECT_EQ (strip (2).pan.getY() - strip (0).pan.getY(), -34);
}

TEST_F (MixerPage, PropertyChangesRefreshInPlaceStructuralChangesRebuildAtTheTick)
{
    const auto bell = add ("VESK BELL");
    const auto gain = add ("VESK GAIN", true);
    engine.setSend (bell, gain, 0.3f, false);
    engine.undoManager.clearUndoHistory();
    auto& p = page();
    // The address is kept to tell a refresh from a rebuild: a rebuilt page would hold a new strip
    // here.
    auto* first = &strip (0);
    const auto send = engine.findGate (rig::kAudio, "field:" + bell, "field:" + gain);
    EXPECT_NEAR (first->sends[0].knob->getValue(), 0.3, 1e-6);

    engine.setSend (bell, gain, 0.6f, true);
    engine.setFieldLevel (bell, 0.5f, true);
    EXPECT_EQ (&strip (0), first) << "a value change is no rebuild";
    EXPECT_FALSE (p.dirty);
    EXPECT_NEAR (first->sends[0].knob->getValue(), 0.6, 1e-6);
    EXPECT_NEAR (first->level.getValue(), 0.5, 1e-6);
    engine.setGateOn (send[rig::uid].toString(), false);
    // The gate keeps its place in the rig when it is closed, so this is a value change and the
    // knob follows without a tick.
    EXPECT_EQ (first->sends[0].knob->getValue(), 0.0) << "a closed send shows 0";
    engine.setSend (bell, gain, 0.4f, true);
    // The ValueTree in send refers to the gate itself, so its uid can still be read here and the
    // id passed on.
    engine.removeGate (send[rig::uid].toString());
    // Removing a gate waits for the tick to be rebuilt. The refresh is called by hand to look at
    // the time in between, when the strip still has a knob for a gate that is gone.
    first->refresh();
    EXPECT_EQ (first->sends[0].knob->getValue(), 0.0) << "a gate filled in shows 0 before the rebuild";
    engine.undoManager.undo();
    first->refresh();
    EXPECT_NEAR (first->sends[0].knob->getValue(), 0.4, 1e-6) << "and its undo brings it back";
    tick();
    // The tick rebuilt the strips after the removal and its undo, so the old pointer must not be
    // used any more.
    first = &strip (0);

    engine.setFieldPan (bell, 0.25f, true);
    engine.setMasterLevel (0.7f, true);
    EXPECT_NEAR (first->pan.getValue(), 0.25, 1e-6);
    EXPECT_NEAR (p.master->fader.getValue(), 0.7, 1e-6);

    add ("VESK DRONE");
    EXPECT_TRUE (p.dirty);
    // The rebuild waits for the tick, so the page still holds the two old strips although the rig
    // already has three products.
    EXPECT_EQ (p.strips.size(), 2u) << "shown at the next tick, not before";
    tick();
    EXPECT_FALSE (p.dirty);
    EXPECT_EQ (p.strips.size(), 3u);

    engine.field (bell).setProperty (rig::ret, true, nullptr);
    EXPECT_TRUE (p.dirty) << "a return flag moves strips";
}

TEST_F (MixerPage, EveryTickOfACrossingMovesTheControlsItWritesAndASendDugSinceTheRebuildFollows)
{
    const auto bell = add ("VESK BELL");
    const auto drone = add ("VESK DRONE");
    const auto gain = add ("VESK GAIN", true);
    engine.setSend (bell, gain, 0.2f, true);
    double now = 1.0e9;
    engine.msNow = [&now] { return now; };
    // The scene keeps the levels at 1.0, the pans at 0 and the send at 0.2. The edits that follow
    // move them away, so the recall has a way to travel on each.
    engine.storeScene (1);
    for (const auto& uid : { bell, drone, gain })
    {
        engine.setFieldLevel (uid, 1.2f, true);
        engine.setFieldPan (uid, -0.8f, true);
    }
    engine.setSend (bell, gain, 1.0f, true);
    auto& p = page();

    // The rig as the strips must show it.
    const auto showsTheRig = [this, &p]
    {
        // Values are read from the rig at every call, so the check holds at any point of the
        // crossing without working out the curve. DRONE has no gate into GAIN at first, and its
        // knob has to show 0.
        for (const auto& s : p.strips)
        {
            const auto f = engine.field (s->uid);
            EXPECT_NEAR (s->level.getValue(), (double) f[rig::level], 1e-3) << s->name;
            EXPECT_NEAR (s->pan.getValue(), (double) f[rig::pan], 1e-2) << s->name;
            for (const auto& send : s->sends)
            {
                const auto g = engine.findGate (rig::kAudio, "field:" + s->uid, "field:" + send.ret);
                EXPECT_NEAR (send.knob->getValue(), g.isValid() ? (double) g[rig::amount] : 0.0, 1e-2) << s->name;
            }
        }
    };
    engine.recallScene (1, 1.0);
    // The page's own tick is not called here, so the controls can move only because the page
    // listens to the rig. Four steps of 500 ms bring the crossing to its end, where no scene is
    // pending.
    for (int i = 1; i <= 4; ++i)
    {
        now += 500.0;
        engine.timerCallback();
        showsTheRig();
    }
    EXPECT_EQ (engine.pendingScene, 0);
    EXPECT_NEAR (strip (0).level.getValue(), 1.0, 1e-6);

    // A send dug (a child added: the strips are built again at the next tick) and turned again
    // before that tick: its knob follows at once.
    engine.setSend (drone, gain, 0.5f, true);
    EXPECT_TRUE (p.dirty);
    engine.setSend (drone, gain, 0.25f, true);
    // The strip was built before this gate existed. Its knob has to find the new gate by its two
    // ends, since no rebuild has happened yet.
    EXPECT_NEAR (strip (1).sends.at (0).knob->getValue(), 0.25, 1e-6);
}

TEST_F (MixerPage, HiddenPageLeavesThePeaksTheMasterMetersGoOn)
{
    const auto bell = add ("VESK BELL");
    auto& p = page();
    auto* node = engine.fieldNode (bell);
    ASSERT_NE (node, nullptr);
    auto* master = dynamic_cast<zanjara::Master*> (engine.graph.getNodeForId (engine.masterNode)->getProcessor());
    ASSERT_NE (master, nullptr);

    // The view was never put on the desktop, so isShowing is false, and that is the state under
    // test.
    ASSERT_FALSE (p.isShowing());
    strip (0).meter = 1.0f;
    node->peak.store (0.5f);
    master->peakLeft.store (0.4f);
    master->peakRight.store (0.2f);
    // Called directly and not through tick(), so that the engine does not sync between setting the
    // peaks and reading them.
    p.timerCallback();
    // A falling meter keeps 0.85 of its value per tick. The peak of 0.5 would not have raised it
    // anyway, so the proof that it was left alone is the peak itself, checked next.
    EXPECT_FLOAT_EQ (strip (0).meter, 0.85f);
    EXPECT_FLOAT_EQ (node->peak.load(), 0.5f) << "the page on screen takes the peak, a hidden one leaves it";
    EXPECT_FLOAT_EQ (p.master->meterLeft, 0.4f);
    EXPECT_FLOAT_EQ (p.master->meterRight, 0.2f);
    // The master's peak is set to 0 once it is taken. The next tick therefore finds nothing new
    // and the meter falls to 0.4 * 0.85 = 0.34.
    EXPECT_EQ (master->peakLeft.load(), 0.0f);
    p.timerCallback();
    EXPECT_FLOAT_EQ (strip (0).meter, 0.85f * 0.85f);
    EXPECT_FLOAT_EQ (p.master->meterLeft, 0.4f * 0.85f);
}

TEST_F (MixerPage, AReturnAddedIsOneStepAndShownLast)
{
    add ("VESK BELL");
    auto& p = page();
    std::vector<ProductInfo> list;
    const auto menu = p.returnMenu (list);
    ASSERT_EQ (list.size(), 2u) << "effects only";
    EXPECT_EQ (list[0].name, "VESK GAIN");

    // Menu ids start at 1, so id 1 is list[0]. 0 is what a dismissed menu returns, and 3 is one
    // past a list of two.
    p.returnChosen (0, list);
    p.returnChosen (3, list);
    EXPECT_FALSE (engine.undoManager.canUndo()) << "a dismissed menu or an id off the list does nothing";

    p.returnChosen (1, list);
    EXPECT_EQ (undoLabels(), juce::StringArray ("ADD GAIN (A RETURN)"));
    // Adding the product and making it a return share one batch. A depth left above 0 would fold
    // later edits into the same step.
    EXPECT_EQ (engine.batchDepth, 0);
    EXPECT_EQ (said.strings.getLast(), "RETURN  |  GAIN  |  TURN ITS KNOB UP ON ANY STRIP");
    tick();
    ASSERT_EQ (p.strips.size(), 2u);
    EXPECT_TRUE (strip (1).ret);
    EXPECT_EQ (strip (1).name, "GAIN");
    EXPECT_EQ (strip (0).sends.size(), 1u);

    engine.undoManager.undo();
    tick();
    EXPECT_EQ (p.strips.size(), 1u) << "one undo takes the whole addition away";
}

TEST_F (MixerPage, StripMenuMakesAReturnAndOpensTheWindow)
{
    const auto bell = add ("VESK BELL");
    add ("VESK DRONE");
    auto& p = page();
    EXPECT_EQ (strip (0).stripMenu().getNumItems(), 3);

    strip (0).stripChosen (1);
    // The comparison is with the whole list, so it also proves that the choice made one step and
    // not several.
    EXPECT_EQ (undoLabels(), juce::StringArray ("BELL IS A RETURN"));
    tick();
    EXPECT_EQ (stripUids (p).indexOf (bell), 1) << "the new return goes last";
    EXPECT_TRUE (strip (1).ret);

    strip (1).stripChosen (1);
    // The newest step comes first in the list. No tick follows, so strip 1 is still BELL for the
    // next choice; after a rebuild DRONE would stand there.
    EXPECT_EQ (undoLabels()[0], "BELL IS NOT A RETURN");
    strip (1).stripChosen (2);
    EXPECT_EQ (opened, juce::StringArray (bell));
}

TEST_F (MixerPage, ValuesFromADamagedRigFileShowAsTheirDefaults)
{
    // A slider given NaN never settles: the window would spin for good. Every text a rig file
    // can hold that is no finite number shows as the value's default.
    for (const char* damaged : { "nan", "inf", "-inf" })
    {
        SCOPED_TRACE (damaged);
        // The page is built once and then kept, so it is dropped here to make page() build a new
        // one from the next damaged rig.
        view.reset();
        engine.loadRigTree (rig::empty ("DAMAGED"), "DAMAGED");
        const auto bell = add ("VESK BELL");
        const auto gain = add ("VESK GAIN", true);
        // The send is made the proper way first, so that there is a gate whose amount can be
        // damaged below.
        engine.setSend (bell, gain, 0.5f, false);
        // Written as a rig file can hold them, past the engine's own setters.
        engine.field (bell).setProperty (rig::level, damaged, nullptr).setProperty (rig::pan, damaged, nullptr);
        engine.findGate (rig::kAudio, "field:" + bell, "field:" + gain).setProperty (rig::amount, damaged, nullptr);
        engine.rigTree.setProperty (rig::masterLevel, damaged, nullptr);
        // Macros are counted from 1 in the engine and cells from 0 on the page, so macro 2 is
        // cells[1].
        engine.macroTree (2, true).setProperty (rig::value, damaged, nullptr);
        // These two are finite: 1.0e9 is held at the fader's top of 1.25, and a text that is no
        // number converts to 0, the middle of the pan.
        engine.field (gain).setProperty (rig::level, 1.0e9, nullptr).setProperty (rig::pan, "bad", nullptr);
        auto& p = page();
        p.setLookAndFeel (&look);
        EXPECT_EQ (strip (0).level.getValue(), 1.0);
        EXPECT_EQ (strip (0).pan.getValue(), 0.0);
        EXPECT_EQ (strip (0).sends[0].knob->getValue(), 0.0);
        EXPECT_EQ (p.master->fader.getValue(), 1.0);
        EXPECT_EQ (p.macros->cells[1].knob->getValue(), 0.0);
        EXPECT_EQ (strip (1).level.getValue(), 1.25) << "the fader's top";
        EXPECT_EQ (strip (1).pan.getValue(), 0.0);
        // Painting the page sends the repaired values through the drawing code as well, not just
        // through the sliders.
        EXPECT_TRUE (snapshot (p).isValid());
        // The page lets go of the look before it is destroyed, either by the next round or with
        // the fixture.
        p.setLookAndFeel (nullptr);
    }
}
