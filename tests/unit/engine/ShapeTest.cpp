/*
 * Checks how a MIDI gate's shape is written, stored, read back, described and undone. Each test
 * builds a rig with one instrument and its MIDI gate, writes a shape through setMidiShape and then
 * looks at the result through midiShape, describeShape, the rig's tree or the undo history.
 * Writing is where values are clamped and put in order; reading returns what the tree holds, even
 * when it is out of range. The undo history is emptied while the rig is built, so the counts of
 * entries cover only what the test itself did.
 */
#include "engine/Engine.h"
#include "support/ReadyEngine.h"
#include "support/TestDoubles.h"
#include <gtest/gtest.h>
#include <limits>

using namespace vesk::zanjara;
using vesk::test::TestMaker;
using vesk::test::TestPortHub;
using vesk::test::lastLabel;
using vesk::test::entries;
using Shape = Engine::MidiShape;

namespace
{

// Flattens a shape into ten ints so that one EXPECT_EQ compares all its fields and prints them on
// failure. A field added to the shape must be added here too, or these tests won't notice it.
std::vector<int> numbers (const Shape& s)
{
    return { s.channel, s.channelOut, s.transpose, s.lowest, s.highest, s.velLow, s.velHigh, s.velFixed,
             (int) s.octDown, (int) s.octUp };
}

struct ShapeRig
{
    // Adding the instrument also brings a gate from all MIDI inputs to it, which is looked up here
    // by its ends. Clearing the history afterwards drops the steps of this preparation.
    ShapeRig()
    {
        plexa = engine.addField (TestMaker::info ("VESK PLEXA", "INSTRUMENT"));
        gate = engine.findGate (rig::kMidi, rig::kAllMidiIn, "field:" + plexa)[rig::uid].toString();
        engine.undoManager.clearUndoHistory();
    }

    // Looks the gate up by its uid on each call. A ValueTree is a handle to shared data, so
    // setting a property on the result changes the rig itself.
    juce::ValueTree tree() const { return engine.gate (gate); }

    TestMaker maker;
    TestPortHub hub;
    Engine engine { maker, hub };
    juce::String plexa, gate;
};

// Starts from a default shape, so a test names only the fields it changes and the rest stay
// neutral.
Shape shapeOf (std::function<void (Shape&)> change)
{
    Shape s;
    change (s);
    return s;
}
} // namespace

TEST (MidiShape, ANewGateIsNeutral)
{
    ShapeRig r;
    ASSERT_TRUE (r.tree().isValid());
    EXPECT_EQ (numbers (r.engine.midiShape (r.gate)), numbers (Shape()));
    EXPECT_EQ (r.engine.describeShape (r.gate), "");
    // No gate has this uid: reading it must give a neutral shape and an empty description.
    EXPECT_EQ (numbers (r.engine.midiShape ("0123456789")), numbers (Shape()));
    EXPECT_EQ (r.engine.describeShape ("0123456789"), "");

    const auto xml = r.engine.rigTree.toXmlString();
    // Writing to an unknown gate must leave the rig's XML unchanged and add no undo step.
    r.engine.setMidiShape ("0123456789", shapeOf ([] (Shape& s) { s.channel = 3; }), {});
    EXPECT_EQ (r.engine.rigTree.toXmlString(), xml);
    EXPECT_EQ (entries (r.engine.undoManager), 0);
}

TEST (MidiShape, WritingClampsAndOrders)
{
    // `given` is the shape passed in and `stored` the one expected back, both as changes to a
    // default shape.
    struct Case
    {
        const char* what;
        std::function<void (Shape&)> given;
        std::function<void (Shape&)> stored;
    };
    // Reversed bounds are swapped, so 72..60 becomes 60..72. Velocity bounds stay within 1..127,
    // so 0 becomes 1, while a fixed velocity may be 0. Transpose stops at 48 either way and
    // channels at 0 and 16.
    const std::vector<Case> cases {
        { "zone reversed", [] (Shape& s) { s.lowest = 72; s.highest = 60; }, [] (Shape& s) { s.lowest = 60; s.highest = 72; } },
        { "zone outside", [] (Shape& s) { s.lowest = -5; s.highest = 300; }, [] (Shape& s) { s.lowest = 0; s.highest = 127; } },
        { "layer", [] (Shape& s) { s.velLow = 0; s.velHigh = 200; }, [] (Shape& s) { s.velLow = 1; s.velHigh = 127; } },
        { "layer reversed", [] (Shape& s) { s.velLow = 100; s.velHigh = 20; }, [] (Shape& s) { s.velLow = 20; s.velHigh = 100; } },
        { "transpose up", [] (Shape& s) { s.transpose = 60; }, [] (Shape& s) { s.transpose = 48; } },
        { "transpose down", [] (Shape& s) { s.transpose = -49; }, [] (Shape& s) { s.transpose = -48; } },
        { "channel low", [] (Shape& s) { s.channel = -3; }, [] (Shape& s) { s.channel = 0; } },
        { "channels high", [] (Shape& s) { s.channel = 17; s.channelOut = 99; }, [] (Shape& s) { s.channel = 16; s.channelOut = 16; } },
        { "fixed", [] (Shape& s) { s.velFixed = 300; }, [] (Shape& s) { s.velFixed = 127; } },
        { "fixed low", [] (Shape& s) { s.velFixed = -1; }, [] (Shape& s) { s.velFixed = 0; } },
        { "octaves", [] (Shape& s) { s.octDown = true; s.octUp = true; }, [] (Shape& s) { s.octDown = true; s.octUp = true; } },
    };
    const juce::StringArray order { "channel", "channelOut", "transpose", "lowest", "highest",
                                    "velLow", "velHigh", "velFixed", "octDown", "octUp" };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ShapeRig r;
        r.engine.setMidiShape (r.gate, shapeOf (c.given), {});
        EXPECT_EQ (numbers (r.engine.midiShape (r.gate)), numbers (shapeOf (c.stored)));
        EXPECT_EQ (entries (r.engine.undoManager), 1);

        // All ten written, the numbers as ints; channel and transpose were there since the dig.
        const auto g = r.tree();
        // The order of names matters too: a property that exists keeps its place when it is set
        // again, and new ones are appended in the order they are written.
        juce::StringArray names;
        for (int i = 0; i < g.getNumProperties(); ++i)
            names.add (g.getPropertyName (i).toString());
        EXPECT_EQ (names.joinIntoString (" "), "uid kind src dst on amount channel transpose channelOut lowest "
                                               "highest velLow velHigh velFixed octDown octUp");
        // Only the first eight names are numbers; the last two, octDown and octUp, are flags and
        // are left out.
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE (g[juce::Identifier (order[i])].isInt()) << order[i];
    }
}

TEST (MidiShape, DescribesEachPartBehindTwoSpaces)
{
    // Only parts that differ from neutral appear, in a fixed order that the last case shows in
    // full. Note names put 60 at C3, so 0 is C-2 and 127 is G8. A zone with one bound moved still
    // prints both, as 126 does with "C-2..F#8".
    const std::vector<std::pair<std::function<void (Shape&)>, juce::String>> cases {
        { [] (Shape& s) { s.channel = 10; s.lowest = 36; s.highest = 59; s.transpose = -12; s.octUp = true; },
          "  ONLY CH 10  C1..B2  -12  OCT ABOVE" },
        { [] (Shape& s) { s.channelOut = 2; }, "  TO CH 2" },
        { [] (Shape& s) { s.velLow = 64; }, "  VEL 64..127" },
        { [] (Shape& s) { s.lowest = 0; s.highest = 127; }, "" },
        { [] (Shape& s) { s.highest = 126; }, "  C-2..F#8" },
        { [] (Shape& s) { s.lowest = 60; }, "  C3..G8" },
        { [] (Shape& s) { s.transpose = 7; }, "  +7" },
        { [] (Shape& s) { s.octDown = true; s.velFixed = 100; }, "  OCT BELOW  FIXED 100" },
        { [] (Shape& s) { s.channel = 1; s.lowest = 1; s.highest = 2; s.velLow = 2; s.velHigh = 3; s.transpose = 1;
                          s.octDown = true; s.octUp = true; s.velFixed = 1; s.channelOut = 16; },
          "  ONLY CH 1  C#-2..D-2  VEL 2..3  +1  OCT BELOW  OCT ABOVE  FIXED 1  TO CH 16" },
    };
    for (const auto& [change, text] : cases)
    {
        ShapeRig r;
        r.engine.setMidiShape (r.gate, shapeOf (change), {});
        EXPECT_EQ (r.engine.describeShape (r.gate), text);
    }
}

TEST (MidiShape, TheStepIsNamedByTheCallerOrByTheGate)
{
    ShapeRig r;
    // With an empty name the step is labelled from the gate's kind and its two ends.
    r.engine.setMidiShape (r.gate, shapeOf ([] (Shape& s) { s.transpose = 2; }), {});
    EXPECT_EQ (lastLabel (r.engine.undoManager), "MIDI EVERY MIDI IN > PLEXA");
    r.engine.setMidiShape (r.gate, shapeOf ([] (Shape& s) { s.lowest = 60; }), "SPLIT AT C3");
    EXPECT_EQ (lastLabel (r.engine.undoManager), "SPLIT AT C3");
    EXPECT_EQ (entries (r.engine.undoManager), 2);

    // A drag in a batch of its own: one step.
    Engine::step (r.engine.undoManager, "SHAPE DRAG");
    // While batchDepth is above 0, setMidiShape opens no step of its own, so the five writes join
    // the step begun just before. The count goes from two to three, and the label stays the
    // caller's.
    r.engine.batchDepth = 1;
    for (int t = 0; t < 5; ++t)
        r.engine.setMidiShape (r.gate, shapeOf ([t] (Shape& s) { s.transpose = t; }), {});
    r.engine.batchDepth = 0;
    EXPECT_EQ (entries (r.engine.undoManager), 3);
    EXPECT_EQ (lastLabel (r.engine.undoManager), "SHAPE DRAG");
}

TEST (MidiShape, ReadsWhatIsStoredWithoutClamping)
{
    ShapeRig r;
    // Properties are set directly on the tree with no undo manager, which goes round the clamping
    // in setMidiShape.
    auto g = r.tree();
    // As a rig file gives them: text.
    g.setProperty (rig::lowest, "36", nullptr);
    g.setProperty (rig::highest, "200", nullptr);
    g.setProperty (rig::octUp, "1", nullptr);
    g.setProperty (rig::velFixed, 12.7, nullptr);
    g.setProperty (rig::transpose, -3.7, nullptr);
    g.setProperty (rig::velHigh, 1.0e30, nullptr);

    const auto s = r.engine.midiShape (r.gate);
    EXPECT_EQ (s.lowest, 36);
    EXPECT_EQ (s.highest, 200);
    EXPECT_TRUE (s.octUp);
    // Fractions are cut towards zero, so 12.7 reads as 12 and -3.7 as -3. A number too large for
    // an int reads as the largest int.
    EXPECT_EQ (s.velFixed, 12);
    EXPECT_EQ (s.transpose, -3);
    EXPECT_EQ (s.velHigh, std::numeric_limits<int>::max());
    // Note 200 has no name, so the zone's upper end stays blank. The huge upper velocity prints no
    // VEL part, as the lower bound is still neutral.
    EXPECT_EQ (r.engine.describeShape (r.gate), "  C1..  -3  OCT ABOVE  FIXED 12");

    // Writing back the shape just read brings both oversized bounds down to 127.
    r.engine.setMidiShape (r.gate, s, {});
    EXPECT_EQ ((int) r.tree()[rig::highest], 127);
    EXPECT_EQ ((int) r.tree()[rig::velHigh], 127);
}

TEST (MidiShape, UndoAndRedoRestoreTheRigExactly)
{
    // Comparing the whole XML is stricter than comparing shapes: undo must also remove the
    // properties that the write added, and redo must bring them back in the same order.
    ShapeRig r;
    const auto before = r.engine.rigTree.toXmlString();
    r.engine.setMidiShape (r.gate, shapeOf ([] (Shape& s) { s.channel = 2; s.lowest = 40; s.octDown = true; }), {});
    const auto after = r.engine.rigTree.toXmlString();
    r.engine.undoManager.undo();
    EXPECT_EQ (r.engine.rigTree.toXmlString(), before);
    r.engine.undoManager.redo();
    EXPECT_EQ (r.engine.rigTree.toXmlString(), after);
}
