/*
 * Plays mouse gestures on a TempoField and checks the tempo it shows, the calls it makes and the
 * undo steps that result. The fixture passes each onChange to a real engine, so a gesture runs
 * from the field through setTempo to the rig tree and the undo manager. Nothing in the fixture
 * writes the engine's tempo back to the field, so a test that undoes a change has to set
 * field.value itself. The last test needs no engine and compares snapshots with the palette of
 * each skin.
 */
#include "look/LookAndFeel.h"
#include "look/TempoField.h"
#include "LookTestKit.h"
#include "engine/RigNames.h"
#include "support/Gui.h"
#include "support/ReadyEngine.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace vesk;
using namespace vesk::zanjara;

namespace
{
// One call of onChange; first is true for the change that opens a gesture, and the engine gets the
// same flag.
struct Change
{
    double bpm;
    bool first;
};

const juce::Point<float> kMiddle (48, 14);

// Offsets count from the press in the middle, not from the previous point. A negative dy is up and
// raises the tempo.
juce::Point<float> by (float dy)
{
    return kMiddle.translated (0, dy);
}

/** The field as the header wires it: every change goes to the engine, one undo step per gesture. */
class TempoFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        field.setBounds (40, 40, 96, 28);
        field.onChange = [this] (double bpm, bool first) {
            changes.push_back ({ bpm, first });
            ready.engine.setTempo (bpm, first);
        };
        field.onLearn = [this] { ++learns; };
        // From here on steps() counts only what the test itself does.
        ready.engine.undoManager.clearUndoHistory();
    }

    double rigTempo() const { return ready.engine.rigTree[rig::tempo]; }
    int steps() const { return test::entries (ready.engine.undoManager); }

    // Declared before the field, so the engine that the field's callback uses outlives the field.
    test::ReadyEngine ready;
    TempoField field;
    std::vector<Change> changes;
    int learns = 0;
};

bool onGrid (double v)
{
    // The tolerance is needed because tenths such as 120.3 have no exact binary form.
    return std::abs (v * 10.0 - std::round (v * 10.0)) < 1e-9;
}
} // namespace

TEST_F (TempoFieldTest, DragUpIsOneUndoStepOnTheGrid)
{
    // 4 pixels per BPM; each quarter lands on the tenth.
    test::drag (field, kMiddle, { by (-1), by (-2), by (-3), by (-10), by (-40) });

    // Each value comes from the whole distance since the press: 3 pixels are 0.75, and 120.75
    // rounds to 120.8. Adding each move to the rounded value would drift, as 120.3 + 0.25 would
    // give 120.6 at the second point instead of 120.5.
    const std::vector<double> expected { 120.3, 120.5, 120.8, 122.5, 130.0 };
    ASSERT_EQ (changes.size(), expected.size());
    for (size_t i = 0; i < changes.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (changes[i].bpm, expected[i]);
        EXPECT_TRUE (onGrid (changes[i].bpm)) << changes[i].bpm;
        EXPECT_EQ (changes[i].first, i == 0) << i;
    }
    EXPECT_DOUBLE_EQ (field.value, 130.0);
    EXPECT_DOUBLE_EQ (rigTempo(), 130.0);
    EXPECT_FALSE (field.dragging);

    EXPECT_EQ (steps(), 1);
    EXPECT_EQ (test::lastLabel (ready.engine.undoManager), "TEMPO");
    ready.engine.undoManager.undo();
    EXPECT_DOUBLE_EQ (rigTempo(), 120.0);

    // A second drag, from the tempo the header writes back, is a second step.
    field.value = rigTempo();
    // 8 pixels down are 2 BPM, so 120 ends at 118.
    test::drag (field, kMiddle, { by (4), by (8) });
    EXPECT_DOUBLE_EQ (rigTempo(), 118.0);
    EXPECT_EQ (steps(), 1) << "the undone step gave way to the new one";
}

TEST_F (TempoFieldTest, ShiftDragIsFineAndTheEndsHold)
{
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);

    // With shift a pixel is worth 0.02 BPM instead of 0.25. While the rounded tempo stays the
    // same, onChange is not called.
    test::drag (field, kMiddle, { by (-1), by (-2) }, shift);  // 120.04 lands on 120.0 again
    EXPECT_TRUE (changes.empty());

    test::drag (field, kMiddle, { by (-3) }, shift);  // 120.06 lands on 120.1
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_DOUBLE_EQ (changes[0].bpm, 120.1);
    EXPECT_TRUE (changes[0].first);

    // 90 BPM down is 360 pixels; moving on past the floor calls nothing.
    changes.clear();
    field.value = 120.0;
    // The first point already gives 120 - 360 / 4 = 30, the lowest tempo, and the other two clamp
    // to that same value.
    test::drag (field, kMiddle, { by (360), by (400), by (500) });
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_DOUBLE_EQ (changes[0].bpm, 30.0);
    EXPECT_DOUBLE_EQ (rigTempo(), 30.0);

    changes.clear();
    // 2000 pixels up from 30 would be 530, so this meets the upper limit of 300.
    test::drag (field, kMiddle, { by (-2000) });
    EXPECT_DOUBLE_EQ (field.value, 300.0);
}

TEST_F (TempoFieldTest, WheelStepsWholeBeatsOneStepEach)
{
    // The size of the wheel movement does not matter, only its direction: 0.1 here and 1.0 further
    // down both add one BPM.
    test::wheel (field, kMiddle, 0.1f);
    EXPECT_DOUBLE_EQ (field.value, 121.0);
    test::wheel (field, kMiddle, 0.0f);  // a sideways-only gesture counts as down
    test::wheel (field, kMiddle, -0.2f);
    EXPECT_DOUBLE_EQ (field.value, 119.0);
    EXPECT_EQ (steps(), 3);

    field.value = 120.25;  // a rig tempo off the grid: the wheel does not snap
    test::wheel (field, kMiddle, 1.0f);
    EXPECT_DOUBLE_EQ (field.value, 121.25);

    changes.clear();
    field.value = 300.0;
    test::wheel (field, kMiddle, 1.0f);
    // Unlike a drag held at an end, a wheel step at the limit still reports the clamped value.
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_DOUBLE_EQ (changes[0].bpm, 300.0);
    EXPECT_TRUE (changes[0].first);
}

TEST_F (TempoFieldTest, DoubleClickGoesBackTo120)
{
    field.value = 133.3;
    test::doubleClick (field, kMiddle);
    // The gesture contains two presses but must give a single change.
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_DOUBLE_EQ (changes[0].bpm, 120.0);
    EXPECT_TRUE (changes[0].first);
    EXPECT_DOUBLE_EQ (field.value, 120.0);
    EXPECT_DOUBLE_EQ (rigTempo(), 120.0);

    changes.clear();
    test::doubleClick (field, kMiddle);
    ASSERT_EQ (changes.size(), 1u) << "already at 120, still reported";
    EXPECT_DOUBLE_EQ (changes[0].bpm, 120.0);
}

TEST_F (TempoFieldTest, PopupClickLearnsAndNeverDrags)
{
    using M = juce::ModifierKeys;
    struct Case
    {
        const char* what;
        M mods;
    };
    int expected = 0;
    for (auto c : { Case { "right button", M (M::rightButtonModifier) }, Case { "ctrl", M (M::ctrlModifier) } })
    {
        // Taken as a drag, 20 pixels up would raise the tempo to 125.
        test::drag (field, kMiddle, { by (-20) }, c.mods);
        EXPECT_EQ (learns, ++expected) << c.what;
        EXPECT_TRUE (changes.empty()) << c.what;
        EXPECT_FALSE (field.dragging) << c.what;
    }
}

TEST_F (TempoFieldTest, DisabledFieldOnlyLearns)
{
    // The header disables the field while the rig follows a MIDI clock.
    field.setEnabled (false);
    // JUCE still delivers mouse events to a disabled component, so the field has to turn these
    // gestures down itself.
    test::drag (field, kMiddle, { by (-40) });
    test::wheel (field, kMiddle, 1.0f);
    test::doubleClick (field, kMiddle);
    EXPECT_TRUE (changes.empty());
    EXPECT_DOUBLE_EQ (field.value, 120.0);

    test::rightClick (field, kMiddle);
    test::ctrlClick (field, kMiddle);
    EXPECT_EQ (learns, 2);
}

TEST (TempoFieldLook, FieldTextAndGoldWhenDisabledInBothSkins)
{
    LookAndFeel look;
    for (auto skin : test::bothSkins)
    {
        const test::SkinScope scope (skin);
        const auto& p = getPalette (skin);
        TempoField field;
        field.setLookAndFeel (&look);
        field.setBounds (0, 0, 96, 28);
        field.value = 128.5;
        // The two areas leave columns 62 to 65 out, which keeps the ink of the figures apart from
        // that of the unit.
        const juce::Rectangle<int> figures (0, 0, 96 - 34, 28);
        const juce::Rectangle<int> unit (96 - 30, 0, 30, 28);

        auto shot = test::snapshot (field);
        EXPECT_TRUE (test::pixelIs (shot, 6, 4, p.p3)) << "field fill at rest";
        EXPECT_TRUE (test::pixelIs (shot, 6, 0, p.p2)) << "outline";
        // Glyph edges are blended with the fill, so the strongest pixel stands for the text
        // colour, within 8. The area takes in the outline too, so p8 has to differ from p3 more
        // than the outline does.
        EXPECT_LE (test::channelDistance (test::inkIn (shot, figures, p.p3), p.p8), 8);
        EXPECT_LE (test::channelDistance (test::inkIn (shot, unit, p.p3), p.p7), 8) << "BPM";
        EXPECT_TRUE (test::pixelIs (shot, 3, 14, p.p3)) << "the figures stand right-aligned";

        field.dragging = true;  // hot while dragged
        EXPECT_TRUE (test::pixelIs (test::snapshot (field), 6, 4, p.p4.brighter (0.06f)));
        field.dragging = false;

        field.setEnabled (false);
        shot = test::snapshot (field);
        EXPECT_LE (test::channelDistance (test::inkIn (shot, figures, p.p3), p.p10), 8) << "gold while disabled";
        field.setLookAndFeel (nullptr);
    }
}
