/*
 * Drives the MIDI gate editor with mouse, typing and played keys and checks what lands in the rig.
 * An edit goes from a row or a button into the engine's MIDI shape, and the rows then follow the
 * rig, whoever changed it. Many checks count undo steps and the engine's batch depth, because a
 * drag holds a batch open from press to release. Others close the editor or remove its gate at
 * awkward moments: in mid-drag, with a key capture waiting, or just before the engine is
 * destroyed.
 */
#include "mixer/MidiGateEditor.h"
#include "pages/GateMenu.h"
#include "support/OnScreen.h"
#include "unit/pages/PageTesting.h"
#include <gtest/gtest.h>

using namespace vesk::zanjara;
using namespace vesk::test;

namespace
{
// The values index editor->rows directly, so their order must match the order of the editor's
// rows. A row inserted there has to be inserted here at the same place.
enum Row
{
    channelIn,
    channelOut,
    lowestKey,
    highestKey,
    transpose,
    softest,
    hardest,
    fixedVelocity
};

// The editor is held by pointer so that a test can destroy it while the engine lives on. As a
// member of the derived struct it also goes before anything BellRig owns.
struct EditorFixture : BellRig
{
    EditorFixture() { editor = std::make_unique<ui::MidiGateEditor> (engine, midi, say); }

    juce::Slider& slider (Row r) { return *editor->rows[(size_t) r].slider; }

    std::unique_ptr<ui::MidiGateEditor> editor;
};
} // namespace

TEST (NoteNames, MiddleCIsC3)
{
    // The octave is the note number divided by 12, less 2: 60 / 12 - 2 = 3. 127 gives octave 8
    // with 7 left over, a G. Numbers outside 0 to 127 give an empty text.
    EXPECT_EQ (ui::noteName (60), "C3");
    EXPECT_EQ (ui::noteName (0), "C-2");
    EXPECT_EQ (ui::noteName (61), "C#3");
    EXPECT_EQ (ui::noteName (127), "G8");
    EXPECT_EQ (ui::noteName (-1), "");
    EXPECT_EQ (ui::noteName (128), "");
}

TEST_F (EditorFixture, RowsShowTheirValuesInWords)
{
    // Zero reads differently from row to row: a word where it means no restriction or no change, a
    // plain 0 without a sign for the transposition, and C-2 for a key.
    const struct
    {
        Row row;
        double value;
        const char* text;
    } cases[] = { { channelIn, 0, "ALL" },        { channelIn, 5, "5" },          { channelOut, 0, "AS IT CAME" },
                  { fixedVelocity, 0, "AS PLAYED" }, { transpose, 7, "+7" },     { transpose, 0, "0" },
                  { transpose, -12, "-12" },     { lowestKey, 60, "C3" },        { lowestKey, 0, "C-2" },
                  { highestKey, 127, "G8" },     { softest, 1, "1" } };
    for (const auto& c : cases)
        EXPECT_EQ (slider (c.row).getTextFromValue (c.value), c.text) << c.text;

    EXPECT_EQ (editor->getWidth(), 380);
    EXPECT_EQ (editor->getHeight(), 328);
    EXPECT_EQ (slider (transpose).getMaximum(), 48.0);
    EXPECT_EQ (slider (softest).getMinimum(), 1.0);
}

TEST_F (EditorFixture, LayoutPutsNextKeyButtonsBesideTheKeyRows)
{
    EXPECT_EQ (slider (channelIn).getBounds(), juce::Rectangle<int> (124, 35, 244, 22));
    // Rows are 28 pixels apart, so this third row starts 56 below the first. Its slider is cut
    // from 244 to 170 wide and ends at 294, two pixels before the button.
    EXPECT_EQ (slider (lowestKey).getBounds(), juce::Rectangle<int> (124, 35 + 56, 170, 22));
    EXPECT_EQ (editor->rows[lowestKey].nextKey->getBounds(), juce::Rectangle<int> (296, 35 + 56, 70, 22));
    EXPECT_EQ (editor->rows[transpose].nextKey, nullptr);
    EXPECT_EQ (editor->octaveBelow.getBounds(), juce::Rectangle<int> (12, 262, 150, 24));
    EXPECT_EQ (editor->plain.getBounds(), juce::Rectangle<int> (120, 294, 248, 24));
}

TEST_F (EditorFixture, ADragIsOneUndoStepHoweverFarItGoes)
{
    auto& s = slider (transpose);
    // The hand covers the distance between the positions of 0 and 12, but the slider turns
    // distance into value at its own rate, so the result need not be 12. The tolerance of one
    // below takes up the rounding to whole semitones.
    stroke (s, { (float) s.getPositionOfValue (0.0), 11.0f }, { (float) s.getPositionOfValue (12.0), 11.0f }, 8);

    EXPECT_EQ ((int) s.getValue(), (int) engine.gate (midi)[rig::transpose]);
    // The whole range (96) over 300 px of drag.
    EXPECT_NEAR ((double) engine.gate (midi)[rig::transpose], (s.getPositionOfValue (12.0) - s.getPositionOfValue (0.0)) * 96.0 / 300.0, 1.0);
    EXPECT_EQ (steps(), 1);
    EXPECT_EQ (lastStep(), "MIDI EVERY MIDI IN > BELL");
    EXPECT_EQ (engine.batchDepth, 0);
}

// The engine keeps each pair in order: a row dragged past its partner is swapped in the rig, and
// the rows show what the rig holds once the hand lets go.
TEST_F (EditorFixture, ARowDraggedPastItsPartnerShowsTheRigWhenLetGo)
{
    VESK_NEEDS_DISPLAY();
    OnScreen screen (*editor);   // the mouse source itself knows the button is down, as under a hand
    struct Case
    {
        Row low, high;
    };
    for (const auto& c : { Case { lowestKey, highestKey }, Case { softest, hardest } })
    {
        SCOPED_TRACE (editor->rows[(size_t) c.low].label);
        // The upper partner comes down to 64 first, so that the drag of the lower row has
        // something to cross.
        auto shape = engine.midiShape (midi);
        (c.low == lowestKey ? shape.highest : shape.velHigh) = 64;   // E4, or a velocity of 64
        engine.setMidiShape (midi, shape, "SET");
        ASSERT_EQ (slider (c.high).getValue(), 64.0);

        // The 200 pixels give 200 * 127 / 300, about 85, for the keys, and 1 + 200 * 126 / 300 =
        // 85 for the velocities, whose row starts at 1.
        screen.drag (slider (c.low), { 5.0f, 11.0f }, { { 45.0f, 11.0f }, { 85.0f, 11.0f }, { 125.0f, 11.0f },
                                                      { 165.0f, 11.0f }, { 205.0f, 11.0f } });   // about 85: past 64
        shape = engine.midiShape (midi);
        const int low = c.low == lowestKey ? shape.lowest : shape.velLow;
        const int high = c.low == lowestKey ? shape.highest : shape.velHigh;
        // The pair ends near 64 and 85. The row left at 85 by the hand has to fall back to 64, and
        // its partner has to take over the 85.
        EXPECT_LT (low, high);
        EXPECT_GT (high, 80);
        EXPECT_EQ (slider (c.low).getValue(), (double) low);
        EXPECT_EQ (slider (c.high).getValue(), (double) high);
        EXPECT_EQ (engine.batchDepth, 0);
    }
}

// Closing lets go of the drag's step: later edits are never folded into it.
TEST_F (EditorFixture, AnEditorClosedMidDragLeavesNoStepOpen)
{
    auto& s = slider (transpose);
    {
        // The press opens the batch, so the depth is 1 while the hand holds on. The inner scope
        // puts the release after closeAll, and that late release must not end the batch a second
        // time.
        Hand hand (s, { (float) s.getPositionOfValue (0.0), 11.0f });
        hand.dragTo ({ (float) s.getPositionOfValue (6.0), 11.0f });
        ASSERT_EQ (engine.batchDepth, 1);
        ui::MidiGateEditor::closeAll();
        EXPECT_EQ (engine.batchDepth, 0);
    }   // the hand lets go of an editor already cut loose
    EXPECT_EQ (engine.batchDepth, 0);

    const auto before = steps();
    // A batch still open would swallow this edit into the drag's step. One step more, under its
    // own label, shows that it stands alone.
    engine.setGateAmount (audio, 0.3f, true);
    EXPECT_EQ (steps(), before + 1);
    EXPECT_EQ (lastStep(), "GATE BELL > MAIN OUT");
}

TEST_F (EditorFixture, ATypedValueIsOneStep)
{
    // Typing has no press and release around it, so the step has to be opened and closed without
    // them.
    typeInto (slider (softest), "40");
    EXPECT_EQ ((int) engine.gate (midi)[rig::velLow], 40);
    EXPECT_EQ (steps(), 1);
    EXPECT_EQ (lastStep(), "MIDI EVERY MIDI IN > BELL");
    EXPECT_EQ (engine.batchDepth, 0);
}

TEST_F (EditorFixture, ChangesMadeElsewhereShowAtOnce)
{
    ui::gateMenuPicked (engine, midi, 502, say);   // MIDDLE C AND UP
    EXPECT_EQ (slider (lowestKey).getValue(), 60.0);
    EXPECT_EQ (slider (highestKey).getValue(), 127.0);

    engine.undoManager.undo();
    EXPECT_EQ (slider (lowestKey).getValue(), 0.0);

    // Written without an undo manager, and the step before it was undone, so the count stays 0
    // unless the toggle sends the change it follows back as an edit.
    engine.gate (midi).setProperty (rig::octUp, true, nullptr);
    EXPECT_TRUE (editor->octaveAbove.getToggleState());
    EXPECT_EQ (steps(), 0);   // following the rig writes nothing back
}

TEST_F (EditorFixture, NextKeyTakesTheKeyPlayed)
{
    // The click arms a capture and changes nothing in the rig yet. The next key played supplies
    // the value, which is why the whole exchange is one step.
    click (*editor->rows[lowestKey].nextKey, centreOf (*editor->rows[lowestKey].nextKey));
    EXPECT_EQ (said.strings.getLast(), "SPLIT  |  PLAY A KEY: IT BECOMES THE LOWEST KEY");
    play (60);

    EXPECT_EQ (slider (lowestKey).getTextFromValue (slider (lowestKey).getValue()), "C3");
    EXPECT_EQ ((int) engine.gate (midi)[rig::lowest], 60);
    EXPECT_EQ (steps(), 1);
    EXPECT_EQ (said.strings.getLast(), "SPLIT  |  LOWEST KEY = C3");
}

TEST_F (EditorFixture, ASecondNextKeyTakesOverTheFirst)
{
    click (*editor->rows[lowestKey].nextKey, centreOf (*editor->rows[lowestKey].nextKey));
    // One capture waits at a time: this click replaces the first, so key 72 becomes the highest
    // key and the lowest stays at 0.
    click (*editor->rows[highestKey].nextKey, centreOf (*editor->rows[highestKey].nextKey));
    play (72);
    EXPECT_EQ ((int) engine.gate (midi)[rig::lowest], 0);
    EXPECT_EQ ((int) engine.gate (midi)[rig::highest], 72);
}

TEST_F (EditorFixture, AKeyPlayedAfterTheEditorClosedChangesNothing)
{
    click (*editor->rows[lowestKey].nextKey, centreOf (*editor->rows[lowestKey].nextKey));
    // Destroying the editor has to withdraw its waiting capture, or the key played next would call
    // into an editor that is gone.
    editor.reset();
    said.clear();
    play (60);
    EXPECT_EQ ((int) engine.gate (midi)[rig::lowest], 0);
    EXPECT_EQ (steps(), 0);
    EXPECT_TRUE (said.isEmpty());
}

TEST_F (EditorFixture, PlainAndAllKeysAreOneStepEach)
{
    // Setting the shape is the first step, so the three clicks below bring the count to 2, 3 and
    // 4. The values start away from plain, so that a reset which misses a checked one is noticed.
    engine.setMidiShape (midi, { 3, 4, 7, 30, 90, 20, 100, 64, true, true }, "SET");

    click (editor->allKeys, centreOf (editor->allKeys));
    auto shape = engine.midiShape (midi);
    EXPECT_EQ (shape.lowest, 0);
    EXPECT_EQ (shape.highest, 127);
    EXPECT_EQ (shape.velLow, 20);   // the velocity layer stays
    EXPECT_EQ (lastStep(), "MIDI EVERY MIDI IN > BELL");
    EXPECT_EQ (steps(), 2);

    click (editor->plain, centreOf (editor->plain));
    shape = engine.midiShape (midi);
    EXPECT_EQ (shape.channel, 0);
    EXPECT_EQ (shape.velFixed, 0);
    EXPECT_FALSE (shape.octDown);
    EXPECT_EQ (lastStep(), "MIDI GATE PLAIN");
    EXPECT_EQ (steps(), 3);
    EXPECT_EQ (slider (channelIn).getValue(), 0.0);   // the rows follow
    EXPECT_FALSE (editor->octaveAbove.getToggleState());

    click (editor->octaveBelow, centreOf (editor->octaveBelow));
    EXPECT_TRUE (engine.midiShape (midi).octDown);
    EXPECT_EQ (steps(), 4);
}

TEST_F (EditorFixture, ARemovedGateLeavesTheEditorHarmless)
{
    engine.removeGate (midi);
    // The removal is a step of its own, so the count is taken after it. The editor was built on
    // this gate's id, and an edit that no longer finds the gate must add no step.
    const int before = steps();
    typeInto (slider (transpose), "5");
    click (editor->plain, centreOf (editor->plain));
    EXPECT_EQ (steps(), before);
}

TEST_F (EditorFixture, PaintsItsHeaderAndLabelsInBothSkins)
{
    for (auto skin : { ZANJARA, VESK })
    {
        SkinFor shown (skin);
        const auto& p = getPalette (skin);
        const auto image = snapshot (*editor);
        EXPECT_EQ (image.getPixelAt (4, 4), p.p1);          // the fill
        // Smoothed letters may not hold the pure colour at a chosen point, so the heading is
        // looked for over an area.
        EXPECT_TRUE (hasColourNear (image, { 12, 8, 200, 18 }, p.p10));   // the heading
    }
}

// The call-out is a window of its own: closing every editor before the engine goes leaves nothing that
// reaches it, though JUCE deletes the box only later.
TEST (MidiGateEditorWindow, CloseAllCutsOpenEditorsLooseBeforeTheEngineGoes)
{
    VESK_NEEDS_DISPLAY();

    {
        TestMaker maker;
        TestPortHub hub { { "KEYS" }, {} };
        auto engine = std::make_unique<Engine> (maker, hub);
        const auto bell = engine->addField (TestMaker::info ("VESK BELL", "INSTRUMENT"));
        const auto midi = engine->findGate (rig::kMidi, rig::kAllMidiIn, "field:" + bell)[rig::uid].toString();

        ui::MidiGateEditor::open (*engine, midi, {});
        ASSERT_EQ (ui::MidiGateEditor::openEditors().size(), 1u);
        // This pointer stays usable after closeAll because the box is deleted by a later message.
        // It must not be used once runMessages has run.
        auto* editor = ui::MidiGateEditor::openEditors().front();
        auto* box = editor->findParentComponentOfClass<juce::CallOutBox>();
        ASSERT_NE (box, nullptr);
        EXPECT_TRUE (box->isOnDesktop());
        EXPECT_TRUE (box->isVisible());
        click (*editor->rows[lowestKey].nextKey, centreOf (*editor->rows[lowestKey].nextKey));   // a capture waits in the engine

        ui::MidiGateEditor::closeAll();
        EXPECT_FALSE (editor->attached());
        EXPECT_FALSE (box->isVisible());
        // The engine goes while the editor still exists, so a call that slipped through below
        // would touch freed memory.
        engine.reset();

        // What a late repaint, a stray click or the deletion would do reaches no engine.
        (void) snapshot (*editor);
        click (editor->plain, centreOf (editor->plain));
        editor->store (true);
    }
    // The engine, the hub and the maker are gone by now. The pending deletion runs within these
    // 400 ms, so the editor's destructor has to manage without them.
    runMessages (400);
    EXPECT_TRUE (ui::MidiGateEditor::openEditors().empty());
}
