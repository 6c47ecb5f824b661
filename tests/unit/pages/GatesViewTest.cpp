/*
 * Checks the page that shows the gates as two grids, audio and MIDI, with sources as rows,
 * destinations as columns and a socket where they cross. Tests find a socket by its kind, source
 * and destination, then send mouse events to its centre and compare the rig, the tooltip, the
 * message and the undo labels. The cells are made anew by a rebuild, so after a change the view is
 * refreshed before sockets are looked up or clicked. The last tests cover the layout on a narrow
 * page and the colours drawn.
 */
#include "pages/GatesView.h"
#include "unit/pages/PageTesting.h"
#include <gtest/gtest.h>

using namespace vesk::zanjara;
using namespace vesk::test;

namespace
{
// Keeps the order of the lines, so an index found in this list is also good for the rows or
// columns it came from.
juce::StringArray ids (const std::vector<ui::GatesView::Line>& lines)
{
    juce::StringArray out;
    for (const auto& line : lines)
        out.add (line.id);
    return out;
}

struct GatesFixture : ::testing::Test
{
    // Setting up the engine may leave steps behind, so the history starts empty. All positions
    // below are based on this page size.
    GatesFixture()
    {
        engine.undoManager.clearUndoHistory();
        view.setSize (1128, 592);
    }

    juce::String addField (const juce::String& name, const juce::String& kind)
    {
        return engine.addField (TestMaker::info (name, kind));
    }

    // A FIELD written straight into the rig: no node is made for it until a sync.
    juce::String fieldWithoutNode (const juce::String& product, const juce::String& kind)
    {
        // The uid is made here and returned, since without the engine there is no other way for
        // the test to learn it.
        const auto uid = rig::newUid();
        juce::ValueTree f (rig::FIELD);
        f.setProperty (rig::uid, uid, nullptr).setProperty (rig::product, product, nullptr).setProperty (rig::kind, kind, nullptr);
        engine.rigTree.getChildWithName (rig::FIELDS).appendChild (f, nullptr);
        return uid;
    }

    // Goes through the page's own tick, the way changes reach it while the program runs, where
    // other tests call rebuild() directly.
    void refresh()
    {
        view.timerCallback();
    }

    // Gives the place in view.cells, or -1 when no such socket was made. The index holds until the
    // next rebuild.
    int cellIndex (const juce::String& kind, const juce::String& src, const juce::String& dst) const
    {
        for (size_t i = 0; i < view.cells.size(); ++i)
            if (view.cells[i].kind == kind && view.cells[i].src == src && view.cells[i].dst == dst)
                return (int) i;
        return -1;
    }

    juce::Point<float> socket (const juce::String& kind, const juce::String& src, const juce::String& dst) const
    {
        const int i = cellIndex (kind, src, dst);
        // A missing socket marks the test as failed but does not stop it, so the next line needs a
        // point to return in place of reading cell -1.
        EXPECT_GE (i, 0) << src << " > " << dst;
        return i < 0 ? juce::Point<float>() : view.cells[(size_t) i].rect.getCentre();
    }

    // The grids begin at 6, 6, so the first move goes to a spot outside them. Each reading thus
    // starts with the mouse entering the socket, even when the one before was at the same place.
    juce::String tooltipAt (juce::Point<float> p)
    {
        hover (view, { 1.0f, 1.0f });
        hover (view, p);
        return view.getTooltip();
    }

    int steps() const { return entries (engine.undoManager); }
    juce::String lastStep() const { return lastLabel (engine.undoManager); }

    // The order of the members matters: the references need the ready engine, and the view needs
    // the engine and the list its messages go to. As members are destroyed in reverse, the view
    // goes before everything it refers to.
    ReadyEngine ready { { "KEYS", "PADS" }, { "SYNTH" } };
    TestMaker& maker = ready.maker;
    TestPortHub& hub = ready.hub;
    Engine& engine = ready.engine;
    juce::StringArray said;
    ui::GatesView view { engine, [this] (const juce::String& t) { said.add (t); } };
};
} // namespace

// Rows times columns of cells for thousands of effects would take gigabytes: only those on the page are made.
TEST_F (GatesFixture, ARigOfThousandsOfFieldsMakesOnlyTheCellsOnThePage)
{
    for (int i = 0; i < 3000; ++i)
        fieldWithoutNode ("VESK ABSENT", rig::kEffect);
    view.rebuild();

    // The rows themselves are all listed; it is only the cells that are limited to the page.
    EXPECT_EQ (view.audioGrid.rows.size(), 3001u);
    EXPECT_LE (view.cells.size(), (size_t) ((592 / 24 + 1) * (1128 / 24 + 1)));
    for (const auto& c : view.cells)
        EXPECT_TRUE (c.rect.intersects (view.getLocalBounds().toFloat())) << c.src << " > " << c.dst;
    // Row 0 is the input pair, so row 1 is the first effect. Its socket near the corner has to be
    // there, or making no cells at all would pass the checks above.
    const auto first = view.audioGrid.rows[1].id;
    EXPECT_NE (cellIndex (rig::kAudio, first, view.audioGrid.cols[0].id), -1);
}

TEST_F (GatesFixture, AnEmptyRigShowsTheInterfaceAndThePorts)
{
    engine.setPortOn ("in", "PADS", false);
    view.rebuild();

    EXPECT_EQ (ids (view.audioGrid.rows), juce::StringArray ({ "in:1" }));
    EXPECT_EQ (ids (view.audioGrid.cols), juce::StringArray ({ "out:1" }));
    EXPECT_EQ (view.audioGrid.rows[0].label, "INPUTS 1-2");
    EXPECT_EQ (view.audioGrid.cols[0].label, "MAIN OUT");
    EXPECT_EQ (ids (view.midiGrid.rows), juce::StringArray ({ "midiin:all", "midiin:KEYS" }));   // PADS is off
    EXPECT_EQ (view.midiGrid.rows[0].label, "EVERY MIDI IN");
    // An output port is listed even while it is off, unlike an input: a click on its socket can
    // switch it on.
    EXPECT_EQ (ids (view.midiGrid.cols), juce::StringArray ({ "midiout:SYNTH" }));
    EXPECT_EQ (view.midiGrid.cols[0].label, "MIDI OUT SYNTH");
    // One audio socket, plus one MIDI socket for each of the two rows.
    EXPECT_EQ (view.cells.size(), 1u + 2u);

    // Side by side on a wide page.
    EXPECT_EQ (view.audioGrid.bounds, juce::Rectangle<float> (6, 6, 174, 148));
    EXPECT_EQ (view.midiGrid.bounds.getPosition(), juce::Point<float> (180 + 46, 6));
    // The labels take 150 px on the left and 124 on top, so the first cell is at 6 + 150 = 156 and
    // 6 + 124 = 130. One cell of 24 more gives the grid its 174 x 148.
    EXPECT_EQ (view.cells[0].rect, juce::Rectangle<float> (156, 130, 24, 24));
}

// With no inputs or a single output the first pair is still shown, so the grid keeps a row and a
// column. Six inputs give three pairs and four outputs give two.
TEST_F (GatesFixture, TheInterfaceGivesAPairPerTwoChannelsAndAlwaysOne)
{
    const struct
    {
        int ins, outs;
        juce::StringArray rows, cols;
    } cases[] = { { 0, 1, { "in:1" }, { "out:1" } }, { 6, 4, { "in:1", "in:2", "in:3" }, { "out:1", "out:2" } } };

    for (const auto& c : cases)
    {
        engine.setPlayConfigDetails (c.ins, c.outs, 48000.0, 512);
        view.rebuild();
        EXPECT_EQ (ids (view.audioGrid.rows), c.rows) << c.ins;
        EXPECT_EQ (ids (view.audioGrid.cols), c.cols) << c.outs;
    }
    // The view still shows the last case here, so the last row is in:3 with channels 5 and 6.
    EXPECT_EQ (view.audioGrid.rows.back().label, "INPUTS 5-6");
    EXPECT_EQ (view.audioGrid.cols.back().label, "OUTPUTS 3-4");
}

// A row without columns has nothing to click, so the one cell left is the audio one. The height
// still counts three rows: every input, KEYS and PADS.
TEST_F (GatesFixture, WithoutOutputPortsTheMidiMatrixHasNoSockets)
{
    hub.outs.clear();
    view.rebuild();
    EXPECT_TRUE (view.midiGrid.cols.empty());
    EXPECT_EQ (view.cells.size(), 1u);
    EXPECT_EQ (view.midiGrid.bounds.getHeight(), 124.0f + 24.0f * 3);   // rows and their labels stay
}

// With no node to ask, the kind alone decides where a field appears: an effect on both sides of
// the audio grid, a MIDI tool on both sides of the MIDI grid. A side chain is not assumed for any
// kind.
TEST_F (GatesFixture, FieldsWithoutANodeShowByTheirKind)
{
    const struct
    {
        const char* kind;
        bool audioRow, audioCol, midiRow, midiCol;
    } cases[] = { { "INSTRUMENT", true, false, false, true },
                  { "EFFECT", true, true, false, false },
                  { "MIDI", false, false, true, true },
                  { "HARDWARE", true, false, false, true } };

    for (const auto& c : cases)
    {
        const auto uid = fieldWithoutNode ("VESK THING", c.kind);
        view.rebuild();
        const auto id = "field:" + uid;
        EXPECT_EQ (ids (view.audioGrid.rows).contains (id), c.audioRow) << c.kind;
        EXPECT_EQ (ids (view.audioGrid.cols).contains (id), c.audioCol) << c.kind;
        EXPECT_FALSE (ids (view.audioGrid.cols).contains (id + ":side")) << c.kind;
        EXPECT_EQ (ids (view.midiGrid.rows).contains (id), c.midiRow) << c.kind;
        EXPECT_EQ (ids (view.midiGrid.cols).contains (id), c.midiCol) << c.kind;
        // Fields follow the interface in rig order, so the one just added is the last row. The
        // label drops the VESK in front.
        if (c.audioRow)
            EXPECT_EQ (view.audioGrid.rows.back().label, "THING");
    }
}

TEST_F (GatesFixture, ASideChainIsAColumnOfItsOwn)
{
    const auto keeper = addField ("VESK KEEPER", "SIDECHAIN");
    // The sync makes the node, which is what tells the page that this effect has a side chain.
    engine.sync();
    view.rebuild();
    const auto cols = ids (view.audioGrid.cols);
    ASSERT_TRUE (cols.contains ("field:" + keeper));
    ASSERT_TRUE (cols.contains ("field:" + keeper + ":side"));
    EXPECT_EQ (view.audioGrid.cols[(size_t) cols.indexOf ("field:" + keeper + ":side")].label, "KEEPER SIDE");
}

// With a gate from B to A, one from A to B would close a MIDI circle, so that socket is refused.
// Audio can run back with a delay of one block, so the same shape there is offered as a loop.
TEST_F (GatesFixture, AMidiCircleIsRefusedWhileAudioOffersALoop)
{
    const auto a = addField ("VESK SHIFTER", "MIDI");
    const auto b = addField ("VESK SHIFTER", "MIDI");
    engine.addGate (rig::kMidi, "field:" + b, "field:" + a);
    const auto gainA = addField ("VESK GAIN", "EFFECT");
    const auto gainB = addField ("VESK GAIN", "EFFECT");
    engine.addGate (rig::kAudio, "field:" + gainA, "field:" + gainB);
    refresh();

    const auto circle = socket (rig::kMidi, "field:" + a, "field:" + b);
    EXPECT_FALSE (view.cells[(size_t) cellIndex (rig::kMidi, "field:" + a, "field:" + b)].allowed);
    EXPECT_TRUE (view.cells[(size_t) cellIndex (rig::kMidi, "field:" + b, "field:" + a)].allowed);   // the gate itself
    EXPECT_EQ (tooltipAt (circle), "SHIFTER > SHIFTER: CAN'T (MIDI CAN'T RUN IN A CIRCLE)");

    const int before = steps();
    // A refused socket still answers the click with a message, but it leaves the rig and the
    // history as they were.
    click (view, circle);
    EXPECT_EQ (said.strings.getLast(), "NO  |  SHIFTER > SHIFTER  |  THE WATER WOULD RUN BACK UPHILL");
    EXPECT_EQ (steps(), before);

    EXPECT_EQ (tooltipAt (socket (rig::kAudio, "field:" + gainB, "field:" + gainA)),
               "GAIN > GAIN: CLICK TO DIG A LOOP (BACK UPHILL, ONE BLOCK LATE, THROUGH A SAFETY)");
}

// The engine digs no audio gate from a field into its own input: that socket is refused as an X
// and says why, never offering a loop. Into its own side chain it is a loop.
TEST_F (GatesFixture, AFieldIntoItselfIsRefusedAndIntoItsSideChainIsALoop)
{
    const auto gain = addField ("VESK GAIN", "EFFECT");
    const auto keeper = addField ("VESK KEEPER", "SIDECHAIN");
    engine.sync();
    refresh();

    const auto self = socket (rig::kAudio, "field:" + gain, "field:" + gain);
    EXPECT_FALSE (view.cells[(size_t) cellIndex (rig::kAudio, "field:" + gain, "field:" + gain)].allowed);
    EXPECT_EQ (tooltipAt (self), "GAIN > GAIN: CAN'T (THE WATER WOULD RUN BACK UPHILL)");
    const int before = steps();
    // The list is emptied so that the comparison shows exactly one message for the click.
    said.clear();
    click (view, self);
    EXPECT_EQ (said.joinIntoString ("|"), "NO  |  GAIN > GAIN  |  THE WATER WOULD RUN BACK UPHILL");
    EXPECT_EQ (steps(), before);

    const auto side = socket (rig::kAudio, "field:" + keeper, "field:" + keeper + ":side");
    EXPECT_EQ (tooltipAt (side), "KEEPER > KEEPER SIDE CHAIN: CLICK TO DIG A LOOP (BACK UPHILL, ONE BLOCK LATE, THROUGH A SAFETY)");
    click (view, side);
    // A plain click is enough for a loop, and the gate it digs carries the loop mark.
    EXPECT_TRUE ((bool) engine.findGate (rig::kAudio, "field:" + keeper, "field:" + keeper + ":side")[rig::loop]);
}

TEST_F (GatesFixture, TooltipsTellWhatASocketHolds)
{
    const auto bell = addField ("VESK BELL", "INSTRUMENT");
    engine.sync();
    refresh();
    // The point is taken once and used throughout, which works because no row or column is added
    // or removed in this test.
    const auto main = socket (rig::kAudio, "field:" + bell, rig::kMain);
    EXPECT_EQ (tooltipAt (main), "BELL > MAIN OUT  100 %");

    engine.setGateOn (engine.findGate (rig::kAudio, "field:" + bell, rig::kMain)[rig::uid], false);
    refresh();
    EXPECT_EQ (tooltipAt (main), "BELL > MAIN OUT  100 %  CLOSED");

    // What the last rebuild found wrong shows while the gate is open.
    const auto uid = engine.findGate (rig::kAudio, "field:" + bell, rig::kMain)[rig::uid].toString();
    // The reason is put in by hand under the gate's uid. A closed gate shows CLOSED instead, and
    // the reason appears once the gate is open again.
    engine.gateReasons[uid] = "THE INTERFACE HAS NO OUTPUTS 1-2";
    EXPECT_EQ (tooltipAt (main), "BELL > MAIN OUT  100 %  CLOSED");
    engine.setGateOn (uid, true);
    refresh();
    EXPECT_EQ (tooltipAt (main), "BELL > MAIN OUT  100 %  |  THE INTERFACE HAS NO OUTPUTS 1-2");
    engine.gateReasons.erase (uid);

    // An amount from a file that is no number reads as the default 0, as it runs; one past the range as its end.
    for (const auto& [text, shows] : { std::pair { "nan", "0 %  |  AMOUNT AT ZERO" }, { "inf", "0 %  |  AMOUNT AT ZERO" },
                                       { "-inf", "0 %  |  AMOUNT AT ZERO" }, { "1e9", "100 %" } })
    {
        // The text is stored as it is, the way a value read from a file could stand in the rig, so
        // the page has to turn it into a number itself.
        engine.gate (uid).setProperty (rig::amount, text, nullptr);
        EXPECT_EQ (tooltipAt (main), juce::String ("BELL > MAIN OUT  ") + shows) << text;
    }

    // This gate was dug when the instrument was added. MIDI has no amount, so the tooltip names
    // the kind where an audio gate has its percentage.
    EXPECT_EQ (tooltipAt (socket (rig::kMidi, rig::kAllMidiIn, "field:" + bell)), "EVERY MIDI IN > BELL  MIDI");
    EXPECT_EQ (tooltipAt (socket (rig::kMidi, "midiin:KEYS", "midiout:SYNTH")),
               "MIDI IN KEYS > MIDI OUT SYNTH: CLICK TO DIG A GATE");
    // Outside both grids there is no socket, so the text is empty.
    EXPECT_EQ (tooltipAt ({ 2.0f, 2.0f }), "");
}

TEST_F (GatesFixture, ClickDigsThenOpensAndCloses)
{
    const auto bell = addField ("VESK BELL", "INSTRUMENT");
    refresh();
    engine.undoManager.clearUndoHistory();
    const auto in = socket (rig::kAudio, "in:1", rig::kMain);

    click (view, in);
    auto gate = engine.findGate (rig::kAudio, "in:1", rig::kMain);
    ASSERT_TRUE (gate.isValid());
    EXPECT_EQ (said.strings.getLast(), "DUG  |  INPUTS 1-2 > MAIN OUT");
    EXPECT_EQ (lastStep(), "DIG INPUTS 1-2 > MAIN OUT");

    // The click above added a gate; the refresh lets the cell know of it, so that the next click
    // toggles it instead of digging again.
    refresh();
    click (view, in);
    // The tree is a handle to the gate in the rig, so it shows the new state without being looked
    // up again.
    EXPECT_FALSE ((bool) gate[rig::on]);
    EXPECT_EQ (lastStep(), "CLOSE INPUTS 1-2 > MAIN OUT");
    juce::ignoreUnused (bell);
}

// The port and the gate are two steps in this order, so undoing the dig alone leaves the port on.
TEST_F (GatesFixture, DiggingToAMidiOutThatIsOffSwitchesItOnFirst)
{
    refresh();
    click (view, socket (rig::kMidi, "midiin:KEYS", "midiout:SYNTH"));
    EXPECT_TRUE (engine.portOn ("out", "SYNTH"));
    EXPECT_TRUE (engine.findGate (rig::kMidi, "midiin:KEYS", "midiout:SYNTH").isValid());
    ASSERT_EQ (steps(), 2);
    EXPECT_EQ (stepLabels (engine.undoManager)[0], "MIDI OUT SYNTH ON");
    EXPECT_EQ (lastStep(), "DIG MIDI IN KEYS > MIDI OUT SYNTH");
}

TEST_F (GatesFixture, DraggingASocketSetsItsAmountInOneStep)
{
    const auto bell = addField ("VESK BELL", "INSTRUMENT");
    auto gate = engine.findGate (rig::kAudio, "field:" + bell, rig::kMain);
    // A start of 0.25 leaves room to drag up without reaching the end of the range.
    engine.setGateAmount (gate[rig::uid], 0.25f, false);
    refresh();
    engine.undoManager.clearUndoHistory();
    const auto p = socket (rig::kAudio, "field:" + bell, rig::kMain);

    // Sixty pixels up add a half, so 0.25 becomes 0.75. Rebuilding after each move replaces the
    // cells under the mouse, and the drag has to go on with the same gate.
    stroke (view, p, p.translated (0.0f, -60.0f), 6, [this] { refresh(); });   // rebuilds while dragging
    EXPECT_NEAR ((double) gate[rig::amount], 0.75, 1.0e-6);
    EXPECT_EQ (said.strings.getLast(), "GATE  |  BELL > MAIN OUT  |  75 %");
    EXPECT_TRUE ((bool) gate[rig::on]);   // a drag is no click

    // From 0.75, 200 px would lead far past the top, so the amount stops at 1. Together with the
    // first drag that makes two steps, one for each stroke.
    stroke (view, p, p.translated (0.0f, -200.0f), 4);
    EXPECT_DOUBLE_EQ ((double) gate[rig::amount], 1.0);
    EXPECT_EQ (steps(), 2);
    EXPECT_EQ (lastStep(), "GATE BELL > MAIN OUT");

    stroke (view, p, p.translated (0.0f, 2.0f), 1);   // too short: a click
    EXPECT_FALSE ((bool) gate[rig::on]);
    EXPECT_DOUBLE_EQ ((double) gate[rig::amount], 1.0);
}

// The default depends on both ends: 1 from a field to the main output, 0.5 from one field to
// another, 1 from an input pair to a field. Each case first moves the amount to 0.2, which is none
// of these.
TEST_F (GatesFixture, DoubleClickRestoresTheDefaultAmount)
{
    const auto bell = addField ("VESK BELL", "INSTRUMENT");
    const auto gain = addField ("VESK GAIN", "EFFECT");
    const struct
    {
        juce::String src, dst;
        float expected;
    } cases[] = { { "field:" + bell, rig::kMain, 1.0f }, { "field:" + bell, "field:" + gain, 0.5f },
                  { "in:1", "field:" + gain, 1.0f } };

    for (const auto& c : cases)
    {
        engine.addGate (rig::kAudio, c.src, c.dst);
        auto gate = engine.findGate (rig::kAudio, c.src, c.dst);
        engine.setGateAmount (gate[rig::uid], 0.2f, false);
        refresh();
        const bool wasOn = gate[rig::on];
        engine.undoManager.clearUndoHistory();
        doubleClick (view, socket (rig::kAudio, c.src, c.dst));
        EXPECT_FLOAT_EQ ((float) (double) gate[rig::amount], c.expected) << c.src << " > " << c.dst;
        EXPECT_EQ ((bool) gate[rig::on], wasOn);   // two clicks toggled it twice
        // The two clicks inside the double-click close and open the gate, and restoring the amount
        // is the third step.
        EXPECT_EQ (steps(), 3);
        EXPECT_TRUE (stepLabels (engine.undoManager).contains ("GATE " + engine.describe (c.src) + " > " + engine.describe (c.dst)));
    }
}

TEST_F (GatesFixture, RightClickAndCtrlClickOpenTheGateMenu)
{
    VESK_NEEDS_DISPLAY();
    const auto bell = addField ("VESK BELL", "INSTRUMENT");
    refresh();
    const auto p = socket (rig::kAudio, "field:" + bell, rig::kMain);

    // JUCE takes only the right button as a popup click on Linux: ctrl with the left one opens it too.
    for (auto popupClick : { &rightClick, &ctrlClick })
    {
        popupClick (view, p);
        EXPECT_TRUE (menuShowing());
        EXPECT_TRUE ((bool) engine.findGate (rig::kAudio, "field:" + bell, rig::kMain)[rig::on]);   // no toggle
        closeMenus();
    }

    // On an empty socket a right click has no gate to offer a menu for, and it must not dig one as
    // a left click would.
    rightClick (view, socket (rig::kAudio, "in:1", rig::kMain));
    EXPECT_FALSE (menuShowing());   // no gate, no menu
    EXPECT_FALSE (engine.findGate (rig::kAudio, "in:1", rig::kMain).isValid());
}

// The audio grid ends at 180 and the gap takes 46, which leaves 74 of the 300 px, too little for
// the MIDI grid beside it. It goes to the left edge, 30 px below the audio grid.
TEST_F (GatesFixture, ANarrowPagePutsTheMidiMatrixBelow)
{
    view.setSize (300, 592);
    EXPECT_EQ (view.midiGrid.bounds.getPosition(), juce::Point<float> (6, view.audioGrid.bounds.getBottom() + 30));
}

// Reads single pixels at the centres of three sockets: an open audio gate, an open MIDI gate and
// an empty one. The level is drawn partly transparent over the socket's ground, so the expected
// colour is blended the same way. The empty socket shows the page through its centre, and its ring
// is searched for in a square of 8 px around it.
TEST_F (GatesFixture, SocketsDrawWhatTheyHoldInBothSkins)
{
    const auto bell = addField ("VESK BELL", "INSTRUMENT");
    engine.addGate (rig::kMidi, "midiin:KEYS", "field:" + bell);
    engine.sync();
    refresh();
    const auto open = socket (rig::kAudio, "field:" + bell, rig::kMain).toInt();
    const auto empty = socket (rig::kAudio, "in:1", rig::kMain).toInt();
    const auto midi = socket (rig::kMidi, "midiin:KEYS", "field:" + bell).toInt();

    for (auto skin : { ZANJARA, VESK })
    {
        SkinFor shown (skin);
        const auto& p = getPalette (skin);
        auto image = snapshotOver (view, p.p0);
        EXPECT_TRUE (near (image.getPixelAt (open.x, open.y), p.p3.overlaidWith (p.p9.withAlpha ((juce::uint8) 0xd9))));
        EXPECT_TRUE (near (image.getPixelAt (midi.x, midi.y), p.p3.overlaidWith (p.p10.withAlpha ((juce::uint8) 0xd9))));
        EXPECT_TRUE (near (image.getPixelAt (empty.x, empty.y), p.p0));   // a ring, hollow
        EXPECT_TRUE (hasColourNear (image, { empty.x - 4, empty.y - 4, 8, 8 }, p.p2));
    }

    // Closed: the level goes, the field and a dim outline stay.
    engine.setGateOn (engine.findGate (rig::kAudio, "field:" + bell, rig::kMain)[rig::uid], false);
    refresh();
    SkinFor shown (VESK);
    const auto& p = getPalette (VESK);
    auto image = snapshotOver (view, p.p0);
    EXPECT_TRUE (near (image.getPixelAt (open.x, open.y), p.p3));
    EXPECT_TRUE (near (image.getPixelAt (open.x - 7, open.y), p.p7));

    // A muted field's row says so, in the REC colour.
    const auto row = view.audioGrid.bounds.getY() + 124.0f + 24.0f;   // BELL, after INPUTS 1-2
    const juce::Rectangle<int> labelArea (10, (int) row, 136, 24);
    // The colour must be absent before muting, or finding it afterwards would prove nothing.
    EXPECT_FALSE (hasColourNear (image, labelArea, p.p11, 12));
    engine.setFieldMute (bell, true);
    refresh();
    // The row holds the field's bare uid here, without the "field:" that its id has in front.
    EXPECT_EQ (view.audioGrid.rows[1].mixUid, bell);
    EXPECT_TRUE (hasColourNear (snapshotOver (view, p.p0), labelArea, p.p11, 12));
}
