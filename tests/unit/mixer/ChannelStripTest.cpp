/*
 * Simulated presses, drags and clicks on the mixer page are checked against what they leave
 * behind: properties in the rig tree, undo labels, the open batch depth, rendered pixels and, for
 * one rig, the sound that comes out. FactoryMixer tests start from a named factory rig, while
 * MixerPage tests add their own products first and then call page(). OnScreen wraps a page that
 * already exists, so it is made after page(), and the strips are read from that page. Edits reach
 * the engine during the gesture, but the page catches up with outside changes on tick(), which is
 * why several tests tick before they read a control again.
 */
#include "MixerFixture.h"
#include "engine/ZanjaraFactory.h"
#include "support/OnScreen.h"
#include "support/ReadyEngine.h"

using namespace vesk;
using namespace vesk::test;

namespace
{
// Looks the rig up by exact name. An unknown name throws, so a renamed rig stops the test at the
// load and not at a later check on strips that are not there.
const zanjara::factory::Rig& factoryRig (const juce::String& name)
{
    for (const auto& r : zanjara::factory::rigs())
        if (r.name == name)
            return r;
    throw std::runtime_error ("no such factory rig");
}

// Measured from the component's own top left corner, like the points of faderAt, so a drag can be
// written as offsets from it.
juce::Point<float> centre (juce::Component& c) { return c.getLocalBounds().toFloat().getCentre(); }

// The fader's own point for a value, as the user would aim at it.
juce::Point<float> faderAt (juce::Slider& fader, double value)
{
    // The slider does the mapping itself, so the point stays right if the fader's height, range or
    // scale changes.
    const auto y = (float) fader.getPositionOfValue (value);
    return { (float) fader.getWidth() / 2.0f, y };
}
} // namespace

struct FactoryMixer : MixerPage
{
    // The product list has to be filled before build (maker) runs, because the rig is built
    // against that maker. The page is asked for after the load, so that it is made from the
    // finished rig.
    void load (const juce::String& name)
    {
        maker.list = { TestMaker::info ("VESK TORVEL", "INSTRUMENT"), TestMaker::info ("VESK NIMRA", "EFFECT") };
        engine.loadRigTree (factoryRig (name).build (maker), "RIG " + name);
        // Drops what the load may have recorded, so the labels and step counts in the tests start
        // from zero.
        engine.undoManager.clearUndoHistory();
        page().setLookAndFeel (&look);
    }

    /** The main out's peak over a few blocks with a steady 0.5 on the interface's inputs. */
    float outputPeak()
    {
        engine.sync();
        juce::AudioBuffer<float> buffer (2, 512);
        float peak = 0.0f;
        for (int b = 0; b < 8; ++b)
        {
            // processBlock writes its output over its input in the same buffer. Without a refill
            // for each block, the second one would be fed the first one's output and not the
            // steady 0.5.
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, 512);
            juce::MidiBuffer midi;
            engine.processBlock (buffer, midi);
            // Blocks 0 to 3, 2048 samples, run unmeasured; the peak is taken over blocks 4 to 7. A
            // level or mute changed just before the call therefore does not leak its old value
            // into the result.
            if (b >= 4)   // after the level ramps settled
                peak = juce::jmax (peak, buffer.getMagnitude (0, 512));
        }
        return peak;
    }
};

// One long session on one page: the steps pile up in the undo history, so the counts and label
// positions below depend on the order of the gestures. Labels are listed newest first, which makes
// undoLabels()[0] the latest edit.
TEST_F (FactoryMixer, AguaPrimeraStripsAndTheirValuesAfterDrags)
{
    VESK_NEEDS_DISPLAY();
    load ("AGUA PRIMERA");
    auto& p = page();
    OnScreen screen (p);
    ASSERT_EQ (p.strips.size(), 2u);
    auto& torvel = strip (0);
    EXPECT_EQ (torvel.name, "TORVEL");
    EXPECT_EQ (strip (1).name, "NIMRA");
    EXPECT_TRUE (strip (1).ret);
    EXPECT_NEAR (torvel.level.getValue(), 0.6, 1e-6);
    ASSERT_EQ (torvel.sends.size(), 1u);
    EXPECT_NEAR (torvel.sends[0].knob->getValue(), 0.35, 1e-6);

    // A fader drag through several moves is one step, and the rig follows it.
    screen.drag (torvel.level, faderAt (torvel.level, 0.6), { faderAt (torvel.level, 0.8), faderAt (torvel.level, 1.0),
                                                              faderAt (torvel.level, 1.25) });
    // A ValueTree is a handle on shared data, so f follows the field through the rest of the test
    // and the later checks read fresh values without asking the engine again.
    const auto f = engine.field (torvel.uid);
    EXPECT_NEAR ((double) f[rig::level], 1.25, 0.01);
    EXPECT_EQ (undoLabels(), texts ({ "TORVEL LEVEL" }));

    // PAN end to end: one step; a double-click back to the middle: one more.
    auto& knob = torvel.pan;
    // The knob answers to the distance moved, not to where the mouse is. From the middle, 200 px
    // down reaches the -1 end; the next drag starts at -1 and needs the whole range, hence 400 px
    // up. Both stop at an end of the range, so the values can be compared exactly.
    screen.drag (knob, centre (knob), { centre (knob).translated (0, 100), centre (knob).translated (0, 200) });
    EXPECT_EQ ((double) f[rig::pan], -1.0);
    screen.drag (knob, centre (knob), { centre (knob).translated (0, -200), centre (knob).translated (0, -400) });
    EXPECT_EQ ((double) f[rig::pan], 1.0);
    EXPECT_EQ (undoLabels(), texts ({ "TORVEL PAN", "TORVEL PAN", "TORVEL LEVEL" }));
    screen.doubleClick (knob, centre (knob));
    EXPECT_EQ ((double) f[rig::pan], 0.0);
    // Fader, two pan drags and the double-click make four.
    EXPECT_EQ (engine.undoManager.getUndoDescriptions().size(), 4);

    // The send: one gesture, one step named after both ends.
    auto& send = *torvel.sends[0].knob;
    // The send starts at 0.35, so the 80 px upwards have to add more than 0.25. The value is read
    // from the gate joining the two fields, since that is where a send's amount is stored.
    screen.drag (send, centre (send), { centre (send).translated (0, -40), centre (send).translated (0, -80) });
    const auto gate = engine.findGate (rig::kAudio, "field:" + torvel.uid, "field:" + strip (1).uid);
    EXPECT_GT ((double) gate[rig::amount], 0.6);
    EXPECT_EQ (undoLabels()[0], "SEND TORVEL > NIMRA");
    // A send being dragged holds a batch open in the engine. Depth 0 shows that the release closed
    // it; left open, it would draw later edits into the same step.
    EXPECT_EQ (engine.batchDepth, 0);

    // MUTE and SOLO change the rig and no undo step; ON is an edit.
    const int steps = engine.undoManager.getUndoDescriptions().size();
    screen.click (torvel.mute, centre (torvel.mute));
    screen.click (torvel.solo, centre (torvel.solo));
    EXPECT_TRUE ((bool) f[rig::mute]);
    EXPECT_TRUE ((bool) f[rig::solo]);
    EXPECT_TRUE (torvel.mute.getToggleState());
    EXPECT_EQ (engine.undoManager.getUndoDescriptions().size(), steps);
    screen.click (torvel.light, centre (torvel.light));
    EXPECT_FALSE ((bool) f[rig::on]);
    EXPECT_EQ (undoLabels()[0], "TORVEL OFF");
    EXPECT_FALSE (torvel.light.getToggleState());

    // The master fader: one step, and it does not jump while it is held.
    auto& master = p.master->fader;
    screen.press (master, faderAt (master, 1.0));
    screen.moveHeld (master, faderAt (master, 0.5));
    // A write from elsewhere arrives in the middle of the hold. The fader keeps showing the
    // mouse's 0.5, and the rig ends on 0.35 because the held fader writes last.
    engine.setMasterLevel (0.9f, true);
    EXPECT_NEAR (master.getValue(), 0.5, 0.01);
    screen.moveHeld (master, faderAt (master, 0.35));
    screen.release (master, faderAt (master, 0.35));
    EXPECT_NEAR ((double) engine.rigTree[rig::masterLevel], 0.35, 0.01);
    EXPECT_EQ (undoLabels()[0], "MASTER LEVEL");
    EXPECT_EQ (undoLabels()[1], "MASTER LEVEL") << "the write made while it was held is a step of its own";
    EXPECT_EQ (undoLabels()[2], "TORVEL OFF");
}

// Levels are judged as a ratio to the first peak, which cancels whatever gain the effect itself
// has: taking the fader from 1.0 to 0.5 must halve the output, within 0.02.
TEST_F (FactoryMixer, ElRioLevelAndMuteReachTheSound)
{
    VESK_NEEDS_DISPLAY();
    load ("EL RIO");
    auto& p = page();
    OnScreen screen (p);
    ASSERT_EQ (p.strips.size(), 1u);
    auto& nimra = strip (0);

    const float before = outputPeak();
    // An ASSERT, since the later checks divide by this peak and would mean nothing with a silent
    // path.
    ASSERT_GT (before, 0.1f) << "what comes in on inputs 1-2 goes through the cloud to the main out";
    screen.drag (nimra.level, faderAt (nimra.level, 1.0), { faderAt (nimra.level, 0.7), faderAt (nimra.level, 0.5) });
    EXPECT_NEAR ((double) engine.field (nimra.uid)[rig::level], 0.5, 0.01);
    EXPECT_NEAR (outputPeak() / before, 0.5f, 0.02f);

    screen.click (nimra.mute, centre (nimra.mute));
    // 1e-4 is 80 dB below full scale.
    EXPECT_LT (outputPeak(), 1e-4f);
    EXPECT_EQ (undoLabels(), texts ({ "NIMRA LEVEL" })) << "the mute is playing, not editing";
    screen.click (nimra.mute, centre (nimra.mute));
    // Coming back to half, and not to the first peak, shows that the mute left the fader's 0.5 as
    // it was.
    EXPECT_NEAR (outputPeak() / before, 0.5f, 0.02f);
}

// With no gate yet, the first move of the send creates one. That changes the rig's structure and
// marks the page dirty, but a rebuild at that moment would delete the knob under the mouse, so it
// has to wait for the release.
TEST_F (MixerPage, ASendThatDigsItsGateKeepsItsKnobAndItsStep)
{
    VESK_NEEDS_DISPLAY();
    const auto bell = add ("VESK BELL");
    const auto gain = add ("VESK GAIN", true);
    auto& p = page();
    OnScreen screen (p);
    auto* before = &strip (0);
    auto& knob = *before->sends[0].knob;
    // The SafePointer turns null when the knob is deleted, which tells a rebuild that was held
    // back from one that happened. The plain pointer to the strip is compared by address while the
    // mouse is still down.
    const juce::Component::SafePointer<juce::Component> alive (&knob);
    const auto c = centre (knob);

    screen.press (knob, c);
    screen.moveHeld (knob, c.translated (0, -30));
    ASSERT_TRUE (engine.findGate (rig::kAudio, "field:" + bell, "field:" + gain).isValid()) << "turning it up dug the gate";
    EXPECT_TRUE (p.dirty);
    tick();
    tick();
    ASSERT_NE (alive, nullptr) << "the knob under the mouse outlived the page's ticks";
    EXPECT_EQ (&strip (0), before);
    screen.moveHeld (knob, c.translated (0, -60));
    screen.release (knob, c.translated (0, -60));

    const auto gate = engine.findGate (rig::kAudio, "field:" + bell, "field:" + gain);
    // Taken before the tick that rebuilds the strip, so that the new knob can be compared with
    // what the old one left in the gate.
    const double amount = gate[rig::amount];
    EXPECT_GT (amount, 0.1);
    EXPECT_EQ (undoLabels(), texts ({ "SEND BELL > GAIN" })) << "the dig and every move in one step";
    EXPECT_EQ (engine.batchDepth, 0);

    tick();
    EXPECT_FALSE (p.dirty);
    EXPECT_EQ (alive, nullptr) << "rebuilt once the mouse let go";
    EXPECT_NEAR (strip (0).sends[0].knob->getValue(), amount, 1e-6);

    // The next edit is a step of its own.
    engine.setFieldLevel (bell, 0.5f, true);
    EXPECT_EQ (undoLabels(), texts ({ "BELL LEVEL", "SEND BELL > GAIN" }));
    // The first undo takes back the level edit, the second the whole send gesture, both the
    // creation of the gate and its amount.
    engine.undoManager.undo();
    engine.undoManager.undo();
    EXPECT_FALSE (engine.findGate (rig::kAudio, "field:" + bell, "field:" + gain).isValid()) << "one undo fills the gate in";
}

// A field disappears between the press and the first move. The drag then has no valid pair of
// ends, and it must write nothing, say nothing and still close its batch.
TEST_F (MixerPage, ASendDragWhoseFieldWentDigsNothing)
{
    VESK_NEEDS_DISPLAY();
    for (const bool returnGoes : { true, false })
    {
        SCOPED_TRACE (returnGoes ? "the return went" : "the strip's own field went");
        // The page of the previous round goes before the rig is replaced; page() below then makes
        // a new one for the new rig.
        view.reset();
        engine.loadRigTree (rig::empty ("SENDS"), "SENDS");
        engine.undoManager.clearUndoHistory();
        ProductInfo bell, gain;
        maker.find ("VESK BELL", "VST3", bell);
        maker.find ("VESK GAIN", "VST3", gain);
        // The field added last is the one ctrl-Z takes.
        const auto a = engine.addField (returnGoes ? bell : gain);
        const auto b = engine.addField (returnGoes ? gain : bell);
        // The two rounds differ in which field is added last. In the first, bell is a and gain is
        // b, so the undo takes the return; in the second, gain comes first and the undo takes
        // bell. In both, ret is gain and field is bell.
        const auto ret = returnGoes ? b : a, field = returnGoes ? a : b;
        // Written without the undo manager, so it adds no step and the single undo below still
        // reaches the last addField.
        engine.field (ret).setProperty (rig::ret, true, nullptr);
        auto& p = page();
        OnScreen screen (p);
        auto& knob = *strip (0).sends[0].knob;
        const auto c = centre (knob);
        said.clear();

        screen.press (knob, c);
        engine.undoManager.undo();
        // The whole tree as text, taken after the undo, so that even a small stray write by the
        // drag shows up as a difference.
        const auto undone = engine.rigTree.toXmlString();
        tick();
        screen.moveHeld (knob, c.translated (0, -30));
        screen.release (knob, c.translated (0, -30));
        tick();

        EXPECT_EQ (engine.rigTree.toXmlString(), undone) << "a gate from or to a uid no field has";
        EXPECT_FALSE (engine.findGate (rig::kAudio, "field:" + field, "field:" + ret).isValid());
        // An UndoManager drops its redo steps as soon as a new action is performed, so a redo that
        // is still there means the drag recorded nothing.
        EXPECT_TRUE (engine.undoManager.canRedo()) << "the redo is kept";
        EXPECT_EQ (engine.batchDepth, 0);
        EXPECT_TRUE (said.isEmpty()) << said.joinIntoString ("\n");
    }
}

// The send opens its batch on the press and normally closes it on the release. Here the strip is
// deleted in between and its knob gets no release, so the destruction has to close the batch. The
// knob reference is dead after the rebuild and is not used again.
TEST_F (MixerPage, AStripDestroyedMidDragGivesTheBatchBack)
{
    VESK_NEEDS_DISPLAY();
    add ("VESK BELL");
    add ("VESK GAIN", true);
    auto& p = page();
    OnScreen screen (p);
    auto& knob = *strip (0).sends[0].knob;
    screen.press (knob, centre (knob));
    screen.moveHeld (knob, centre (knob).translated (0, -30));
    EXPECT_EQ (engine.batchDepth, 1);
    p.rebuild();   // a rig load rebuilds at once, whatever is held
    EXPECT_EQ (engine.batchDepth, 0);
}

TEST_F (MixerPage, PopupClicksLearnOrOpenMenusAndNeverOperate)
{
    VESK_NEEDS_DISPLAY();
    const auto bell = add ("VESK BELL");
    add ("VESK GAIN", true);
    auto& p = page();
    OnScreen screen (p);
    auto& s = strip (0);
    auto& send = *s.sends[0].knob;

    // No gate yet: learning the send is explained instead of offered.
    screen.ctrlClick (send, centre (send));
    EXPECT_FALSE (OnScreen::menuWasOpen());
    EXPECT_EQ (said.strings.getLast(), "MIDI LEARN  |  TURN THE SEND UP A LITTLE FIRST, THEN LEARN IT");
    EXPECT_EQ (send.getValue(), 0.0);

    for (bool ctrl : { true, false })
    {
        SCOPED_TRACE (ctrl ? "ctrl-click" : "right-click");
        // The same checks run for both ways of asking for a menu, so neither may fall through to
        // the control's normal click.
        auto popup = [&] (juce::Component& c, juce::Point<float> at)
        { ctrl ? screen.ctrlClick (c, at) : screen.rightClick (c, at); };
        for (juce::Component* control : std::initializer_list<juce::Component*> { &s.pan, &s.level, &s.mute, &s.solo, &s.light })
        {
            popup (*control, centre (*control));
            EXPECT_TRUE (OnScreen::menuWasOpen()) << control->getBounds().toString();
        }
        // A spot 12 px above the strip's bottom edge, where the click belongs to the strip itself.
        // The plain click further down uses the same spot.
        popup (s, { 52.0f, (float) s.getHeight() - 12.0f });
        EXPECT_TRUE (OnScreen::menuWasOpen()) << "the strip's own menu";
    }
    const auto f = engine.field (bell);
    EXPECT_FALSE ((bool) f.getProperty (rig::mute, false));
    // The fallback here is false, so the check passes only if the field really holds a true value.
    EXPECT_TRUE ((bool) f.getProperty (rig::on, false));
    EXPECT_FALSE (engine.undoManager.canUndo());

    // The name row opens the product's window; lower on the strip a click does nothing.
    screen.click (s, { 60.0f, 14.0f });
    EXPECT_EQ (opened, texts ({ bell }));
    screen.click (s, { 52.0f, (float) s.getHeight() - 12.0f });
    EXPECT_EQ (opened.size(), 1);
}

TEST_F (MixerPage, StripPixelsInBothSkins)
{
    const auto bell = add ("VESK BELL");
    add ("VESK GAIN", true);
    // Has to be set before DRONE is added: the field then exists without a running product, which
    // the null fieldNode below confirms.
    maker.failing.add ("VESK DRONE");
    add ("VESK DRONE");
    engine.setFieldMute (bell, true);
    auto& p = page();
    p.setLookAndFeel (&look);
    // DRONE was added last but stands second, because the return comes after the ordinary strips.
    ASSERT_EQ (p.strips.size(), 3u);
    ASSERT_EQ (strip (1).name, "DRONE");
    ASSERT_EQ (engine.fieldNode (strip (1).uid), nullptr);

    for (auto skin : { zanjara::VESK, zanjara::ZANJARA })
    {
        zanjara::currentSkin() = skin;
        p.rebuild();   // the lamps take their colours when they are built
        const auto& c = zanjara::getPalette (skin);
        // Set after the rebuild, which makes new strips. A gain of 1.0 is 0 dB, and the meter's
        // area goes on above that mark, so the bottom is lit while the top stays dark.
        strip (0).meter = 1.0f;
        auto bellShot = snapshot (strip (0));
        EXPECT_EQ (bellShot.getPixelAt (15, 15), c.p9) << "ON light";
        const auto m = strip (0).mute.getBounds();
        EXPECT_EQ (bellShot.getPixelAt (m.getX() + 5, m.getY() + 5), c.p11) << "MUTE lit";
        const auto meter = strip (0).meterArea.toNearestInt();
        EXPECT_EQ (bellShot.getPixelAt (meter.getCentreX(), meter.getBottom() - 2), c.p9) << "meter at 0 dB";
        EXPECT_EQ (bellShot.getPixelAt (meter.getCentreX(), meter.getY() + 2), c.p3) << "nothing above 0 dB";

        // The return's tag is in the water colour, the strip without a product says so in REC.
        // Small text, drawn four times larger so that some of its pixels are wholly covered.
        auto hasColour = [] (MixerView::Strip& s, juce::Rectangle<int> r, juce::Colour want)
        {
            // The snapshot is four times larger, so the strip's coordinates are multiplied by 4.
            // The RETURN area { 10, 26, 40, 11 }, for example, is searched from x 40 to 199 and y
            // 104 to 147.
            const auto img = s.createComponentSnapshot (s.getLocalBounds(), true, 4.0f);
            for (int y = r.getY() * 4; y < r.getBottom() * 4; ++y)
                for (int x = r.getX() * 4; x < r.getRight() * 4; ++x)
                    if (img.getPixelAt (x, y) == want)
                        return true;
            return false;
        };
        EXPECT_TRUE (hasColour (strip (2), { 10, 26, 40, 11 }, c.p9)) << "RETURN";
        EXPECT_TRUE (hasColour (strip (1), { 28, 6, 60, 18 }, c.p11)) << "the name of a field that is NOT HERE";
        EXPECT_FALSE (hasColour (strip (0), { 28, 6, 60, 18 }, c.p11));

        // The master's two meters: the left one ends at 45 % of the area, the right one starts at 55 %.
        auto& master = *p.master;
        master.meterLeft = 1.0f;
        master.meterRight = 0.0f;
        const auto shot = snapshot (master);
        const auto area = master.meterArea;
        // Three pixels above the bottom, a level the full meter covers. Samples at 20 %, 80 % and
        // 50 % of the width then fall in the left meter, the right meter and the gap between them.
        const int low = (int) area.getBottom() - 3;
        EXPECT_EQ (shot.getPixelAt ((int) (area.getX() + 0.2f * area.getWidth()), low), c.p9) << "left meter at 0 dB";
        EXPECT_EQ (shot.getPixelAt ((int) (area.getX() + 0.8f * area.getWidth()), low), c.p3) << "right meter silent";
        const auto gap = shot.getPixelAt ((int) (area.getX() + 0.5f * area.getWidth()), low);
        EXPECT_NE (gap, c.p3);
        EXPECT_NE (gap, c.p9);
    }
}

TEST_F (MixerPage, ARigOfMidiToolsOnlyShowsNoStripAndSaysSo)
{
    add ("VESK SHIFTER");
    auto& p = page();
    p.setLookAndFeel (&look);
    EXPECT_TRUE (p.strips.empty());
    const auto shot = snapshot (p);
    const auto v = p.viewport.getBounds();
    int lit = 0;
    // Counts the pixels that are not transparent in a band 16 px high across the middle of the
    // viewport. Nothing else is drawn there, so any opacity comes from the text.
    for (int x = v.getX(); x < v.getRight(); ++x)
        for (int y = v.getCentreY() - 8; y < v.getCentreY() + 8; ++y)
            lit += shot.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (lit, 100) << "the empty-rig text across the middle of the strips' place";
    EXPECT_EQ (shot.getPixelAt (v.getX() + 5, v.getCentreY()).getAlpha(), 0) << "and nothing at its far left";
}
