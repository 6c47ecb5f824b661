/*
 * Checks where the page puts its stones, cards and gate ends, and how the cards follow the rig, by
 * building small rigs and comparing exact pixel values. A change to the set or the names of fields
 * only raises needsRebuild; rebuild(), a timerCallback() tick or settle() brings the cards up to
 * date, so one of these has to come between such a change and reading the cards. The level is the
 * exception: its bar follows at once. Undo steps are counted before and after a gesture to show
 * how many it made.
 */
#include "DitchFixture.h"

namespace vesk::test
{
namespace
{
juce::StringArray stoneLines (const DitchView& page)
{
    juce::StringArray out;
    for (const auto& s : page.stones)
        out.add (s.id + " " + s.label + " " + s.area.toString() + (s.source ? " source" : "") + (s.midi ? " midi" : "")
                 + (s.target ? " target" : ""));
    return out;
}

/** A gate written straight into the rig, in the order the test gives. */
void gateInto (juce::ValueTree gates, const juce::String& src, const juce::String& dst, bool loop = false)
{
    juce::ValueTree g (rig::GATE);
    g.setProperty (rig::uid, rig::newUid(), nullptr).setProperty (rig::kind, rig::kAudio, nullptr)
        .setProperty (rig::src, src, nullptr).setProperty (rig::dst, dst, nullptr).setProperty (rig::on, true, nullptr)
        .setProperty (rig::amount, 1.0, nullptr);
    // An ordinary gate lacks the property altogether instead of holding false.
    if (loop)
        g.setProperty (rig::loop, true, nullptr);
    gates.appendChild (g, nullptr);
}
} // namespace

// Only DRUMS is switched on, so SYNTH gets no stone. Two stones of 34 with a gap of 14 take 82 px,
// so the first top is 304 - 41 = 263 and the second 263 + 48 = 311. The right side starts at 18 +
// 1108 - 136 = 990.
TEST_F (Ditch, EmptyRigHasTheFixedStonesAndNoCards)
{
    hub.outs = { "SYNTH", "DRUMS" };
    engine.setPortOn ("out", "DRUMS", true);
    page->timerCallback();

    EXPECT_TRUE (page->cards.empty());
    EXPECT_FLOAT_EQ (page->cardWidth, 176.0f);
    // 1144 x 608: working area 1108 x 564 around y 304; two stones on the left, two on the right.
    EXPECT_EQ (joined (stoneLines (*page)), joined ({ "in:1 INPUTS 1-2 18 263 136 34 source",
                                                       "midiin:all EVERY MIDI IN 18 311 136 34 source midi",
                                                       "out:1 MAIN OUT 990 263 136 34 target",
                                                       "midiout:DRUMS MIDI OUT DRUMS 990 311 136 34 midi target" }));
}

// Pair n covers channels 2n - 1 and 2n, so out:3 reads OUTPUTS 5-6. A gate alone does not earn
// in:3 a stone, because the device has to have the pair as well.
TEST_F (Ditch, StonesOnlyForEndpointsInUseAndPairsTheDeviceHas)
{
    const auto bell = add ("VESK BELL");
    const auto gain = add ("VESK GAIN");
    gateInto (gates(), "in:3", "field:" + gain);           // beyond a stereo interface
    gateInto (gates(), "midiin:KEYS", "field:" + bell);
    gateInto (gates(), "field:" + gain, "out:3");
    page->rebuild();

    juce::StringArray ids;
    for (const auto& s : page->stones)
        ids.add (s.id + " " + s.label);
    EXPECT_EQ (joined (ids), joined ({ "in:1 INPUTS 1-2", "midiin:all EVERY MIDI IN", "midiin:KEYS MIDI IN KEYS",
                                       "out:1 MAIN OUT", "out:3 OUTPUTS 5-6" }));
    juce::Point<float> p;
    // With no stone there is nowhere for the gate to start, and endPoint says so by returning
    // false.
    EXPECT_FALSE (page->endPoint ("in:3", true, rig::kAudio, p));
}

// The columns share 1108 - 340 = 768 px, starting at x 188. The first is centred at 188 + 192 =
// 380, so a card of 176 starts at 380 - 88 = 292, and its top is 304 - 48 = 256.
TEST_F (Ditch, CardsStandInColumnsByDepth)
{
    const auto bell = add ("VESK BELL");
    const auto gain = add ("VESK GAIN");
    engine.addGate (rig::kAudio, "field:" + bell, "field:" + gain);
    page->timerCallback();

    // Two columns of 384: centres at 380 and 764; one card of 96 around y 304.
    EXPECT_EQ (card (bell).getBounds(), juce::Rectangle<int> (292, 256, 176, 96));
    EXPECT_EQ (card (gain).getBounds(), juce::Rectangle<int> (676, 256, 176, 96));

    // Eight in one column: gaps of 8, cards of 63.5 rounded half to even.
    for (int i = 0; i < 6; ++i)
        add ("VESK DRONE");
    // Without this gate GAIN falls back to the first column and all eight cards stack there: (564
    // - 7 * 8) / 8 = 63.5 px each, 71.5 from top to top. The second top, 93.5, rounds to 94, while
    // the fourth, 236.5, rounds to 236.
    engine.removeGate (engine.findGate (rig::kAudio, "field:" + bell, "field:" + gain)[rig::uid].toString());
    page->timerCallback();
    juce::StringArray tops;
    for (const auto& c : page->cards)
        tops.add (juce::String (c->getY()) + "+" + juce::String (c->getHeight()));
    EXPECT_EQ (joined (tops), joined ({ "22+64", "94+64", "165+64", "236+64", "308+64", "380+64", "451+64", "522+64" }));
}

// A card stands one deeper than its source, which in a circle would grow without end, so the
// passes stop at the number of cards. Pass one gives B 1 and A 2, pass two gives B 3 and A 4. The
// gate marked as a loop counts like the other one.
TEST_F (Ditch, GatesInACircleEndAfterAPassPerCard)
{
    const auto a = add ("VESK GAIN");
    const auto b = add ("VESK KEEPER");
    gateInto (gates(), "field:" + a, "field:" + b);
    gateInto (gates(), "field:" + b, "field:" + a, true);
    page->rebuild();

    // Two passes: B reaches depth 3 and A depth 4, so five columns of 153.6 with the first three empty.
    const float colW = (1108.0f - 340.0f) / 5.0f;
    EXPECT_FLOAT_EQ (page->cardWidth, colW - 34.0f);
    EXPECT_EQ (card (b).getBounds().getCentreX(), juce::roundToInt (3.5f * colW + 188.0f));
    EXPECT_EQ (card (a).getBounds().getCentreX(), juce::roundToInt (4.5f * colW + 188.0f));
}

// Outgoing ends sit on the right edge and incoming ones on the left, 74 px below the top of a full
// card. On a card of 60 px that would lie outside it, so the end is held 8 px above the bottom, at
// 52.
TEST_F (Ditch, GateEndsMoveUpWithAShortCard)
{
    const auto shifter = add ("VESK SHIFTER");
    auto& c = card (shifter);
    juce::Point<float> p;
    ASSERT_TRUE (page->endPoint ("field:" + shifter, true, rig::kMidi, p));
    EXPECT_EQ (p, juce::Point<float> ((float) c.getRight(), (float) c.getY() + 74.0f));
    c.setSize (c.getWidth(), 60);
    ASSERT_TRUE (page->endPoint ("field:" + shifter, false, rig::kMidi, p));
    EXPECT_EQ (p, juce::Point<float> ((float) c.getX(), (float) c.getY() + 52.0f));
    ASSERT_TRUE (page->endPoint ("field:" + shifter + ":side", false, rig::kAudio, p));
    EXPECT_FLOAT_EQ (p.y, (float) c.getY() + 52.0f);
    EXPECT_FALSE (page->endPoint ("field:0123456789", true, rig::kAudio, p));
}

// The 300 px less 36 of margins and 340 beside the columns come out below zero, so the width has
// to stop at 0.
TEST_F (Ditch, NarrowPageGivesCardsNoWidth)
{
    add ("VESK BELL");
    page->setSize (300, 400);
    EXPECT_EQ (page->cards.front()->getWidth(), 0);
}

TEST_F (Ditch, CardsFollowTheRigByUidThroughUndoAndRedo)
{
    const auto bell = add ("VESK BELL");
    // The address is kept because comparing uids would also pass for a card that had been made
    // anew.
    auto* kept = &card (bell);
    const auto gain = add ("VESK GAIN");
    EXPECT_EQ (&card (bell), kept) << "a rebuild keeps the card of a field that stays";
    ASSERT_EQ (page->cards.size(), 2u);

    engine.undoManager.undo();
    EXPECT_TRUE (page->needsRebuild);
    settle();
    ASSERT_EQ (page->cards.size(), 1u);
    EXPECT_EQ (page->cards.front()->uid, bell);

    engine.undoManager.redo();
    settle();
    ASSERT_EQ (page->cards.size(), 2u);
    EXPECT_EQ (page->cards.back()->uid, gain);
    // A card that is in the list but not a child of the page would not be drawn.
    EXPECT_EQ (page->getIndexOfChildComponent (page->cards.back().get()) >= 0, true);
}

TEST_F (Ditch, ARenameRebuildsALevelOnlyMovesTheBar)
{
    const auto bell = add ("VESK BELL");
    const int before = steps();
    // This call makes one step. A second would mean that the slider, while following the rig, had
    // called back and written the level again.
    engine.setFieldLevel (bell, 0.5f, true);
    EXPECT_FALSE (page->needsRebuild);
    EXPECT_NEAR (card (bell).levelSlider.getValue(), 0.5, 1e-6);
    EXPECT_EQ (steps(), before + 1) << "the bar sent the level back";

    engine.field (bell).setProperty (rig::product, "VESK CHIME", nullptr);
    EXPECT_TRUE (page->needsRebuild);
    page->timerCallback();
    EXPECT_EQ (card (bell).product, "VESK CHIME");
}

TEST_F (Ditch, LevelDragIsOneStepAndADoubleClickItsOwn)
{
    const auto bell = add ("VESK BELL");
    auto& bar = card (bell).levelSlider;
    const int before = steps();
    const auto mid = bar.getLocalBounds().getCentre().toFloat();
    drag (bar, mid, { mid.translated (-10, 0), mid.translated (-30, 0), mid.translated (-50, 0) });
    EXPECT_EQ (steps(), before + 1);
    EXPECT_EQ (lastStep(), "BELL LEVEL");
    const double dragged = (double) engine.field (bell)[rig::level];
    EXPECT_LT (dragged, 1.0);

    // The presses of a double-click on the bar move it as a click does; the return is a step of its own.
    doubleClickAsJuce (bar, mid);
    EXPECT_EQ ((double) engine.field (bell)[rig::level], 1.0);
    EXPECT_GT (steps(), before + 1);
    // Undoing the return alone shows the level the presses left behind. The redo puts 1.0 back for
    // the check after the right-button drag.
    engine.undoManager.undo();
    EXPECT_NE ((double) engine.field (bell)[rig::level], 1.0);
    engine.undoManager.redo();

    // A right-button drag never moves it: it opens the learn menu, which needs a display.
    VESK_NEEDS_DISPLAY();
    drag (bar, mid, { mid.translated (-40, 0) }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ ((double) engine.field (bell)[rig::level], 1.0);
}

// Taking a peak also sets it to 0, so a hidden page has to leave it alone for its other reader.
// Once shown, the first tick moves 0.5 into the meter; the second finds a peak of 0 and lets the
// meter fall to 0.5 * 0.86 = 0.43.
TEST_F (Ditch, TheTickTakesPeaksOnlyWhileThePageShows)
{
    const auto bell = add ("VESK BELL");
    auto* node = engine.fieldNode (bell);
    ASSERT_NE (node, nullptr);

    node->peak = 0.5f;
    page->timerCallback();
    EXPECT_FLOAT_EQ (node->peak.load(), 0.5f) << "a hidden page left the peak for THE MIXER";
    EXPECT_FLOAT_EQ (card (bell).meter, 0.0f);

    VESK_NEEDS_DISPLAY();
    page->addToDesktop (0);
    page->setVisible (true);
    page->timerCallback();
    EXPECT_FLOAT_EQ (node->peak.load(), 0.0f);
    EXPECT_FLOAT_EQ (card (bell).meter, 0.5f);
    page->timerCallback();
    EXPECT_FLOAT_EQ (card (bell).meter, 0.5f * 0.86f);
    page->removeFromDesktop();
}

TEST_F (Ditch, ANodeThatComesLaterRefreshesItsCard)
{
    maker.failing.add ("VESK GAIN");
    const auto gain = add ("VESK GAIN");
    EXPECT_FALSE (card (gain).live);
    EXPECT_TRUE (card (gain).takesAudio) << "an effect without a node still takes audio by its kind";

    maker.failing.clear();
    // The maker's refusal and the engine's record of the failure are both cleared before sync()
    // tries the field again.
    engine.loadReasons.clear();
    engine.sync();
    page->timerCallback();
    EXPECT_TRUE (card (gain).live);
}
} // namespace vesk::test
