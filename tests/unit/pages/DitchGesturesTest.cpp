#include "DitchFixture.h"
#include "engine/ZanjaraFactory.h"
#include "unit/pages/PageTesting.h"

namespace vesk::test
{
namespace
{
juce::String gateTo (const Engine& e, const juce::String& src, const juce::String& dst, const juce::String& kind = "audio")
{
    return e.findGate (kind, src, dst)[rig::uid].toString();
}

/** Picks the nth item of the popup menu now open with the keyboard, as a user could. */
bool chooseFromOpenMenu (int nth)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* menu = desktop.getComponent (i); menu != nullptr && menu->isShowing()
                                                   && juce::String (typeid (*menu).name()).contains ("MenuWindow"))
        {
            for (int k = 0; k < nth; ++k)
                menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
            menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            return true;
        }
    return false;
}
} // namespace

TEST_F (Ditch, DigFromASpoutToACardOrAStone)
{
    hub.outs = { "SYNTH" };
    engine.setPortOn ("out", "SYNTH", true);
    const auto bell = add ("VESK BELL");
    const auto gain = add ("VESK GAIN");

    drag (*page, spout (bell), { spout (bell).translated (40, 30), centre (gain) });
    EXPECT_FALSE (page->digging);
    EXPECT_TRUE (gateTo (engine, "field:" + bell, "field:" + gain).isNotEmpty());
    EXPECT_EQ (lastStep(), "DIG BELL > GAIN");
    EXPECT_EQ (lastSaid(), "DUG  |  BELL > GAIN");
    settle();

    // Onto its own card, the empty ground or a stone that takes nothing: no change, no text.
    const int before = steps();
    said.clear();
    for (const auto to : { centre (bell), juce::Point<float> (600, 590), page->stones[0].area.getCentre() })
        drag (*page, spout (bell), { to });
    EXPECT_EQ (steps(), before);
    EXPECT_TRUE (said.isEmpty());

    // Audio onto a MIDI output: the page says why.
    const auto midiOut = std::find_if (page->stones.begin(), page->stones.end(), [] (const auto& s) { return s.id == "midiout:SYNTH"; });
    ASSERT_NE (midiOut, page->stones.end());
    drag (*page, spout (bell), { midiOut->area.getCentre() });
    EXPECT_EQ (lastSaid(), "NO  |  BELL CAN'T RUN INTO MIDI OUT SYNTH  (AUDIO GOES TO A PRODUCT'S IN, A SIDE CHAIN, OR AN OUTPUT)");

    // A closed gate dug again opens.
    const auto toMain = gateTo (engine, "field:" + gain, rig::kMain);
    engine.setGateOn (toMain, false);
    const auto mainOut = page->stones[2].area.getCentre();
    ASSERT_EQ (page->stones[2].id, rig::kMain);
    drag (*page, spout (gain), { mainOut });
    EXPECT_TRUE ((bool) engine.gate (toMain)[rig::on]);
    EXPECT_EQ (lastSaid(), "DUG  |  GAIN > MAIN OUT");
}

TEST_F (Ditch, ADigWhoseFieldWentEndsWithoutWriting)
{
    // How many of the points along the dig line, as the page draws it, differ from the picture before.
    const auto lineShows = [this] (const juce::Image& before, juce::Point<float> from, juce::Point<float> to)
    {
        const auto now = snapshot (*page);
        const float d = juce::jmax (std::abs (to.x - from.x) * 0.45f, 30.0f);
        juce::Path line;
        line.startNewSubPath (from);
        line.cubicTo (from.x + d, from.y, to.x - d, to.y, to.x, to.y);
        int differ = 0;
        for (float f = 0.4f; f <= 1.0f; f += 0.01f)
        {
            const auto q = line.getPointAlongPath (line.getLength() * f).roundToInt();
            differ += now.getPixelAt (q.x, q.y) != before.getPixelAt (q.x, q.y) ? 1 : 0;
        }
        return differ;
    };

    for (const bool sourceGoes : { true, false })
    {
        SCOPED_TRACE (sourceGoes ? "its source went" : "the card it ends on went");
        engine.loadRigTree (zanjara::rig::empty ("DIG"), "DIG");
        settle();
        const auto stays = add ("VESK GAIN");
        const auto goes = add ("VESK BELL");   // the newest step: ctrl-Z takes it
        const auto from = spout (sourceGoes ? goes : stays);
        const juce::Point<float> ground (600.0f, 560.0f);
        const auto before = snapshot (*page);
        said.clear();

        Hand hand (*page, from);
        hand.dragTo (ground);
        EXPECT_GT (lineShows (before, from, ground), 10);
        engine.undoManager.undo();
        const auto undone = engine.rigTree.toXmlString();
        if (sourceGoes)
        {
            EXPECT_EQ (lineShows (before, from, ground), 0) << "a line from empty ground";
            settle();   // the page's tick: the source's card leaves, the other card moves
        }
        // Onto the card that stays, or onto the one that went before the tick takes it away.
        hand.dragTo (centre (sourceGoes ? stays : goes));
        hand.release();

        EXPECT_FALSE (page->digging);
        EXPECT_EQ (engine.rigTree.toXmlString(), undone) << "a gate from or to a uid no field has";
        EXPECT_TRUE (engine.undoManager.canRedo()) << "the redo is kept";
        EXPECT_EQ (joined (said), "");
        engine.undoManager.redo();
        EXPECT_TRUE (engine.field (goes).isValid());
    }
}

TEST_F (Ditch, DigRefusalsSayOnlyWhatTheyShould)
{
    const auto a = add ("VESK SHIFTER");
    const auto b = add ("VESK SHIFTER");
    engine.addGate (rig::kMidi, "field:" + a, "field:" + b);
    settle();

    // A MIDI circle: the engine's text alone.
    const auto bMidi = card (b).getBounds().toFloat();
    const juce::Point<float> bSpout (bMidi.getRight(), bMidi.getY() + juce::jmin (bMidi.getHeight() - 8.0f, 74.0f));
    said.clear();
    drag (*page, bSpout, { centre (a) });
    EXPECT_EQ (joined (said), "NO  |  SHIFTER > SHIFTER  |  MIDI CAN'T RUN IN A CIRCLE");

    // Audio into a box on the desk: the page's text follows the engine's and is the one shown.
    const auto bell = add ("VESK BELL");
    juce::ValueTree box (rig::FIELD);
    box.setProperty (rig::uid, "00000000bb", nullptr).setProperty (rig::product, "MY SYNTH", nullptr)
        .setProperty (rig::kind, rig::kHardware, nullptr).setProperty (rig::hwPair, 1, nullptr);
    fields().appendChild (box, nullptr);
    settle();
    drag (*page, spout (bell), { centre ("00000000bb") });
    ASSERT_EQ (said.size(), 3);
    EXPECT_TRUE (said[1].startsWith ("NO  |  MY SYNTH IS A BOX ON YOUR DESK"));
    EXPECT_EQ (lastSaid(), "NO  |  BELL CAN'T RUN INTO MY SYNTH  (AUDIO GOES TO A PRODUCT'S IN, A SIDE CHAIN, OR AN OUTPUT)");
}

TEST_F (Ditch, AudioOntoASideChainCardAsksWhichInput)
{
    VESK_NEEDS_DISPLAY();
    const auto bell = add ("VESK BELL");
    const auto keeper = add ("VESK KEEPER");
    ASSERT_TRUE (card (keeper).hasSide);

    drag (*page, spout (bell), { centre (keeper) });
    EXPECT_EQ (gates().getNumChildren(), 3) << "nothing is dug before the answer";
    ASSERT_TRUE (chooseFromOpenMenu (2));   // ITS SIDE CHAIN
    EXPECT_TRUE (gateTo (engine, "field:" + bell, "field:" + keeper + ":side").isNotEmpty());

    settle();
    drag (*page, spout (bell), { centre (keeper) });
    ASSERT_TRUE (chooseFromOpenMenu (1));   // ITS AUDIO IN
    EXPECT_TRUE (gateTo (engine, "field:" + bell, "field:" + keeper).isNotEmpty());

    // The question answered after its source went (an undo while it was open) digs nothing.
    const auto drone = add ("VESK DRONE");
    drag (*page, spout (drone), { centre (keeper) });
    engine.undoManager.undo();
    const auto undone = engine.rigTree.toXmlString();
    ASSERT_TRUE (chooseFromOpenMenu (1));
    EXPECT_EQ (engine.rigTree.toXmlString(), undone);
    EXPECT_TRUE (engine.undoManager.canRedo());
    engine.undoManager.redo();
    settle();

    // MIDI onto the same card is not asked.
    const auto shifter = add ("VESK SHIFTER");
    const auto s = card (shifter).getBounds().toFloat();
    drag (*page, { s.getRight(), s.getY() + juce::jmin (s.getHeight() - 8.0f, 74.0f) }, { centre (keeper) });
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}

TEST_F (Ditch, GateClickDragAndDoubleClick)
{
    const auto bell = add ("VESK BELL");
    const auto gain = add ("VESK GAIN");
    const auto send = engine.addGate (rig::kAudio, "field:" + bell, "field:" + gain);
    engine.removeGate (gateTo (engine, "field:" + bell, rig::kMain));   // it would run under the send
    settle();
    const auto toMain = gateTo (engine, "field:" + gain, rig::kMain);

    // A click, or a press that travels less than 3 px, opens or closes it.
    click (*page, onGate (toMain));
    EXPECT_FALSE ((bool) engine.gate (toMain)[rig::on]);
    EXPECT_EQ (lastStep(), "CLOSE GAIN > MAIN OUT");
    const auto p = onGate (toMain);
    drag (*page, p, { p.translated (0, 2) });
    EXPECT_TRUE ((bool) engine.gate (toMain)[rig::on]);

    // From 3 px on it is an AMOUNT drag: one step for the whole gesture, 160 px the full range.
    engine.setGateAmount (toMain, 0.0f, true);
    const int before = steps();
    const auto q = onGate (toMain);
    drag (*page, q, { q.translated (0, -3), q.translated (0, -80), q.translated (0, -160), q.translated (0, -220) });
    EXPECT_EQ ((double) engine.gate (toMain)[rig::amount], 1.0);
    EXPECT_TRUE ((bool) engine.gate (toMain)[rig::on]) << "a drag toggles nothing";
    EXPECT_EQ (steps(), before + 1);
    EXPECT_EQ (lastStep(), "GATE GAIN > MAIN OUT");
    EXPECT_EQ (lastSaid(), "GATE  |  GAIN > MAIN OUT  |  100 %");

    // A MIDI gate is not dragged: the release toggles it even after travel.
    const auto midi = gateTo (engine, rig::kAllMidiIn, "field:" + bell, rig::kMidi);
    ASSERT_TRUE (midi.isNotEmpty());
    const auto m = onGate (midi, 0.5f);
    drag (*page, m, { m.translated (0, 20) });
    EXPECT_FALSE ((bool) engine.gate (midi)[rig::on]);
    EXPECT_EQ (lastStep(), "CLOSE EVERY MIDI IN > BELL");

    // Double-click: back to the default and open; the two clicks' toggles cancel.
    engine.setGateAmount (send, 0.9f, true);
    engine.setGateOn (send, false);
    doubleClickAsJuce (*page, onGate (send));
    EXPECT_EQ ((double) engine.gate (send)[rig::amount], 0.5);
    EXPECT_TRUE ((bool) engine.gate (send)[rig::on]);
    engine.setGateAmount (toMain, 0.2f, true);
    doubleClickAsJuce (*page, onGate (toMain));
    EXPECT_EQ ((double) engine.gate (toMain)[rig::amount], 1.0);
}

TEST_F (Ditch, AGateGoneBetweenPressAndDragDoesNothing)
{
    const auto bell = add ("VESK BELL");
    const auto toMain = gateTo (engine, "field:" + bell, rig::kMain);
    const auto at = onGate (toMain);
    page->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                       juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0, page.get(), page.get(),
                                       juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false));
    engine.undoManager.undo();   // ADD BELL: the gate goes with it
    const int before = steps();
    drag (*page, at, { at.translated (0, -40) });
    EXPECT_EQ (steps(), before);
    EXPECT_TRUE (page->pressedGate.isEmpty());
}

TEST_F (Ditch, ValuesFromADamagedRigFileShowAsTheirDefaults)
{
    // A LEVEL bar given NaN never settles: the window would spin for good.
    const auto bell = add ("VESK BELL");
    const auto toMain = gateTo (engine, "field:" + bell, rig::kMain);
    for (const char* damaged : { "nan", "inf", "-inf" })
    {
        SCOPED_TRACE (damaged);
        engine.field (bell).setProperty (rig::level, damaged, nullptr);
        engine.gate (toMain).setProperty (rig::amount, damaged, nullptr);
        settle();
        EXPECT_EQ (card (bell).levelSlider.getValue(), 1.0);

        // An AMOUNT drag starts from what the gate shows: the default 0.
        const auto p = onGate (toMain);
        drag (*page, p, { p.translated (0, -3), p.translated (0, -16) });
        EXPECT_DOUBLE_EQ ((double) engine.gate (toMain)[rig::amount], (double) (16.0f / 160.0f));
        EXPECT_EQ (lastSaid(), "GATE  |  BELL > MAIN OUT  |  10 %");
    }
}

TEST_F (Ditch, PopupClicksOpenTheRightMenu)
{
    const auto bell = add ("VESK BELL");
    const auto toMain = gateTo (engine, "field:" + bell, rig::kMain);
    juce::StringArray gateMenus;
    page->gateMenu = [&gateMenus] (const juce::String& uid) { gateMenus.add (uid); };

    // On a gate, by the right button or with ctrl: the gate menu of that gate.
    rightClick (*page, onGate (toMain));
    ctrlClick (*page, onGate (toMain));
    EXPECT_EQ (joined (gateMenus), toMain + "\n" + toMain);
    EXPECT_TRUE ((bool) engine.gate (toMain)[rig::on]) << "a popup click does not toggle";

    // On a stone: nothing.
    ctrlClick (*page, page->stones[0].area.getCentre());
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    VESK_NEEDS_DISPLAY();
    ctrlClick (*page, centre (bell));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the field menu";
    ctrlClick (*page, { 600, 590 });
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the ground menu";
}

TEST_F (Ditch, HoverCursorsAndTooltips)
{
    const auto bell = add ("VESK BELL");
    const auto toMain = gateTo (engine, "field:" + bell, rig::kMain);
    const auto b = card (bell).getBounds().toFloat();

    struct Case
    {
        juce::Point<float> at;
        juce::MouseCursor::StandardCursorType cursor;
        juce::String tip;
    };
    const Case cases[] = {
        { spout (bell), juce::MouseCursor::CrosshairCursor, "DRAG FROM HERE TO DIG A GATE: to a field or an outlet stone" },
        { { page->stones[1].area.getRight() - 2, page->stones[1].area.getCentreY() }, juce::MouseCursor::CrosshairCursor,
          "DRAG FROM HERE TO DIG A MIDI GATE: to a field or an outlet stone" },
        { onGate (toMain, 0.6f), juce::MouseCursor::UpDownResizeCursor,
          "A GATE: drag up / down for its AMOUNT, click to OPEN / CLOSE, double-click: back to default, right-click for more" },
        { { b.getX() + 60, b.getY() + 10 }, juce::MouseCursor::PointingHandCursor,
          "Open BELL's own window (right-click: TURN OFF, RESET, ADD AFTER, SEND TO, REMOVE)" },
        { { b.getX() + 60, b.getY() + 50 }, juce::MouseCursor::NormalCursor, "" },
    };
    for (const auto& c : cases)
    {
        page->mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), c.at, {}, 1.0f, 0, 0, 0, 0,
                                           page.get(), page.get(), juce::Time::getCurrentTime(), c.at,
                                           juce::Time::getCurrentTime(), 0, false));
        EXPECT_EQ (page->getTooltip(), c.tip) << c.at.toString();
        EXPECT_TRUE (page->getMouseCursor() == juce::MouseCursor (c.cursor)) << c.at.toString();
    }
    EXPECT_TRUE (page->hoverGate.isEmpty());
}

// A card is drawn over the gates that pass behind it: inside its bounds the card takes the mouse.
// In AGUA PRIMERA, TORVEL > MAIN OUT runs behind NIMRA's card.
TEST_F (Ditch, ACardTakesTheMouseOverAGateBehindIt)
{
    maker.list = { TestMaker::info ("VESK TORVEL", "INSTRUMENT"), TestMaker::info ("VESK NIMRA", "EFFECT") };
    for (const auto& r : zanjara::factory::rigs())
        if (r.name == "AGUA PRIMERA")
            engine.loadRigTree (r.build (maker), "RIG " + r.name);
    engine.undoManager.clearUndoHistory();
    settle();
    ASSERT_EQ (page->cards.size(), 2u);
    const auto& nimra = *page->cards[1];
    ASSERT_EQ (nimra.product, "VESK NIMRA");
    const auto behind = gateTo (engine, "field:" + page->cards[0]->uid, rig::kMain);
    juce::StringArray gateMenus;
    page->gateMenu = [&gateMenus] (const juce::String& uid) { gateMenus.add (uid); };

    // Points of the gate's curve: one in the middle of NIMRA's card, one 3 px left of it (5 px
    // below the curve, off TORVEL > NIMRA, which ends there just above it).
    const auto card = nimra.getBounds().toFloat();
    juce::Point<float> onCard, beside;
    for (float f = 0.0f; f <= 1.0f; f += 0.001f)
    {
        const auto p = onGate (behind, f);
        if (std::abs (p.x - card.getCentreX()) < std::abs (onCard.x - card.getCentreX()))
            onCard = p;
        if (std::abs (p.x - (card.getX() - 3.0f)) < std::abs (beside.x - (card.getX() - 3.0f)))
            beside = p;
    }
    beside = beside.translated (0.0f, 5.0f);
    ASSERT_TRUE (card.contains (onCard));
    ASSERT_TRUE (card.expanded (6.0f, 0.0f).contains (beside) && ! card.contains (beside));

    hover (*page, onCard);
    EXPECT_TRUE (page->hoverGate.isEmpty());
    EXPECT_EQ (page->getTooltip(), "");
    EXPECT_TRUE (page->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::NormalCursor));
    click (*page, onCard);
    doubleClickAsJuce (*page, onCard);
    EXPECT_TRUE ((bool) engine.gate (behind)[rig::on]);
    EXPECT_EQ (steps(), 0);

    // Beside the card the gate keeps the mouse.
    hover (*page, beside);
    EXPECT_EQ (page->hoverGate, behind);
    click (*page, beside);
    EXPECT_FALSE ((bool) engine.gate (behind)[rig::on]);
    EXPECT_EQ (lastStep(), "CLOSE TORVEL > MAIN OUT");

    // The popup click on the card opens NIMRA's own menu, never the gate's.
    VESK_NEEDS_DISPLAY();
    rightClick (*page, onCard);
    EXPECT_TRUE (gateMenus.isEmpty());
    ASSERT_TRUE (chooseFromOpenMenu (1));   // TURN OFF
    EXPECT_FALSE ((bool) engine.field (nimra.uid)[rig::on]);
}

TEST_F (Ditch, TheTitleOpensTheProductWindow)
{
    const auto bell = add ("VESK BELL");
    const auto b = card (bell).getBounds().toFloat();
    click (*page, { b.getX() + 21, b.getY() + 12 });   // left of the title strip
    click (*page, { b.getX() + 60, b.getY() + 50 });   // the card's body
    EXPECT_TRUE (opened.isEmpty());
    click (*page, { b.getX() + 60, b.getY() + 12 });
    EXPECT_EQ (joined (opened), bell);

    // Without the callback the page does nothing.
    page->openWindow = nullptr;
    click (*page, { b.getX() + 60, b.getY() + 12 });
    EXPECT_EQ (opened.size(), 1);
}
} // namespace vesk::test
