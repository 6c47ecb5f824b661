/*
 * Lays out two matrices of sockets, audio and MIDI, and turns mouse gestures on them into edits on
 * the engine. rebuild() collects rows and columns from the device channels, the MIDI hub and the
 * rig's fields, then layoutGrid() fills the one cells list that hit-testing and painting both
 * walk. Gates aren't kept here: gateOf() asks the engine afresh by a cell's kind and two ids.
 * Changes to the rig tree only raise needsRebuild, and the timer does the rebuild. A click is
 * settled in mouseUp(), from what mouseDown() and mouseDrag() left in pressed and moved.
 */
#include "GatesView.h"
#include "FieldCaps.h"
#include "GateMenu.h"
#include "look/Legible.h"
#include "look/LookAndFeel.h"
#include "look/PopupClick.h"
#include "look/Shown.h"
#include <cmath>

namespace vesk::zanjara::ui
{
namespace
{
// Why a socket the engine never digs is refused.
constexpr const char* kUphill = "THE WATER WOULD RUN BACK UPHILL";

juce::String portOfMidiOut (const juce::String& endpoint)
{
    const auto end = rig::parse (endpoint);
    return end.kind == rig::End::midiOut ? end.id : juce::String();
}
} // namespace

GatesView::GatesView (Engine& e, std::function<void (const juce::String&)> s) : engine (&e), say (std::move (s))
{
    // The tree keeps a plain pointer to its listener, so the destructor has to take it off again,
    // and the engine must outlive the view.
    engine->rigTree.addListener (this);
    startTimer (66);
}

GatesView::~GatesView() { engine->rigTree.removeListener (this); }

void GatesView::tell (const juce::String& text) const
{
    if (say)
        say (text);
}

void GatesView::rebuild()
{
    audioGrid = { "AUDIO", rig::kAudio, {}, {}, {} };
    midiGrid = { "MIDI", rig::kMidi, {}, {}, {} };

    // Channels are counted in stereo pairs and a leftover odd one is dropped: 5 inputs give 2
    // pairs. With 0 or 1 input the quotient is 0, and jmax still leaves one row.
    const int inPairs = juce::jmax (engine->getTotalNumInputChannels() / 2, 1);
    for (int n = 1; n <= inPairs; ++n)
    {
        const auto id = "in:" + juce::String (n);
        audioGrid.rows.push_back ({ id, engine->describe (id), {} });
    }

    midiGrid.rows.push_back ({ rig::kAllMidiIn, "EVERY MIDI IN", {} });
    // Only inputs that are switched on get a row, while the outputs further down are listed on or
    // off; mouseUp() switches an output on when a gate is dug to it.
    for (const auto& name : engine->hub.inputs())
        if (engine->portOn ("in", name))
            midiGrid.rows.push_back ({ "midiin:" + name, "MIDI IN " + name, {} });

    for (const auto& field : engine->rigTree.getChildWithName (rig::FIELDS))
    {
        if (! field.hasType (rig::FIELD))
            continue;
        const auto uid = field[rig::uid].toString();
        const auto name = rig::shortName (field[rig::product].toString());
        const auto id = "field:" + uid;
        // One field can land in several lists. With uid 7, audio both ways and a side input, it
        // makes the row field:7 and the columns field:7 and field:7:side.
        const auto can = fieldCaps (*engine, uid);
        if (can.givesAudio)
            audioGrid.rows.push_back ({ id, name, uid });
        if (can.takesAudio)
            audioGrid.cols.push_back ({ id, name, {} });
        if (can.hasSide)
            audioGrid.cols.push_back ({ id + ":side", name + " SIDE", {} });
        if (can.producesMidi)
            midiGrid.rows.push_back ({ id, name, uid });
        if (can.acceptsMidi)
            midiGrid.cols.push_back ({ id, name, {} });
    }

    const int outPairs = juce::jmax (engine->getTotalNumOutputChannels() / 2, 1);
    for (int n = 1; n <= outPairs; ++n)
    {
        const auto id = "out:" + juce::String (n);
        audioGrid.cols.push_back ({ id, engine->describe (id), {} });
    }
    for (const auto& name : engine->hub.outputs())
        midiGrid.cols.push_back ({ "midiout:" + name, "MIDI OUT " + name, {} });

    // Both layoutGrid() calls append to this list, so it's emptied once, before the first. Audio
    // goes first because the place of the MIDI matrix is worked out from its bounds.
    cells.clear();
    layoutGrid (audioGrid, 6.0f, 6.0f);
    // The MIDI matrix goes beside the audio one if it fits, else below. With 4 audio columns the
    // audio matrix ends at 6 + 150 + 96 = 252; 3 MIDI columns then need 252 + 46 + 150 + 72 = 520,
    // so the view must be wider than 520 px.
    if ((float) getWidth() > audioGrid.bounds.getRight() + 46.0f + 150.0f + 24.0f * (float) midiGrid.cols.size())
        layoutGrid (midiGrid, audioGrid.bounds.getRight() + 46.0f, 6.0f);
    else
        layoutGrid (midiGrid, 6.0f, audioGrid.bounds.getBottom() + 30.0f);
    repaint();
}

void GatesView::layoutGrid (Grid& grid, float x, float y)
{
    // A matrix is 150 px of row labels and 124 px of title and column labels, then 24 px per
    // socket. The bounds cover the whole matrix, even where it runs off the page.
    grid.bounds = { x, y, 150.0f + 24.0f * (float) grid.cols.size(), 124.0f + 24.0f * (float) grid.rows.size() };
    const bool midi = grid.kind == rig::kMidi;
    // Only the cells that lie on the page: a rig of many fields has rows times columns of them
    // (200,000 effects would make 4e10, more memory than the machine has).
    const auto onPage = [] (float first, int extent, size_t count)
    { return (size_t) juce::jlimit (0.0f, (float) count, std::ceil (((float) extent - first) / 24.0f)); };
    // With a height of 400 and y at 6, (400 - 130) / 24 = 11.25 rounds up to 12, so a row cut by
    // the edge still gets cells. A view with no size gives a negative number, which becomes 0.
    const size_t rows = onPage (y + 124.0f, getHeight(), grid.rows.size());
    const size_t cols = onPage (x + 150.0f, getWidth(), grid.cols.size());
    for (size_t r = 0; r < rows; ++r)
        for (size_t c = 0; c < cols; ++c)
        {
            Cell cell { grid.kind, grid.rows[r].id, grid.cols[c].id,
                        { x + 150.0f + 24.0f * (float) c, y + 124.0f + 24.0f * (float) r, 24.0f, 24.0f }, true };
            // What the engine never digs: MIDI in a circle, audio from a field into its own input
            // (into its own side chain it is a loop). A socket that holds a gate stays usable.
            const bool refused = midi ? engine->wouldLoop (cell.src, cell.dst) : cell.src == cell.dst;
            cell.allowed = ! refused || engine->findGate (cell.kind, cell.src, cell.dst).isValid();
            cells.push_back (cell);
        }
}

int GatesView::cellAt (juce::Point<float> point) const
{
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].rect.contains (point))
            return (int) i;
    return -1;
}

// Checks the index because hover and pressed outlive a rebuild: a number past the end of a shorter
// list gives null, as -1 does. The pointer is good only until the next rebuild.
const GatesView::Cell* GatesView::cell (int index) const
{
    return index >= 0 && index < (int) cells.size() ? &cells[(size_t) index] : nullptr;
}

juce::ValueTree GatesView::gateOf (const Cell& c) const { return engine->findGate (c.kind, c.src, c.dst); }

juce::String GatesView::tooltipFor (const Cell& c) const
{
    auto text = engine->describe (c.src, c.dst);
    if (! c.allowed)
        return text + ": CAN'T (" + (c.kind == rig::kMidi ? "MIDI CAN'T RUN IN A CIRCLE" : kUphill) + ")";

    const auto gate = gateOf (c);
    if (gate.isValid())
    {
        const bool open = gate[rig::on];
        text << (c.kind == rig::kAudio ? "  " + juce::String (amountPercent (gate[rig::amount])) + " %"
                                       : juce::String ("  MIDI"));
        if (! open)
            text << "  CLOSED";
        const auto why = engine->gateWhy (gate[rig::uid].toString());
        if (why.isNotEmpty() && open)
            text << "  |  " << why;
        return text;
    }
    if (c.kind == rig::kAudio && engine->wouldLoop (c.src, c.dst))
        return text + ": CLICK TO DIG A LOOP (BACK UPHILL, ONE BLOCK LATE, THROUGH A SAFETY)";
    return text + ": CLICK TO DIG A GATE";
}

void GatesView::mouseMove (const juce::MouseEvent& e)
{
    const int hit = cellAt (e.position);
    if (hit == hover)
        return;
    hover = hit;
    const auto* c = cell (hit);
    setTooltip (c == nullptr ? juce::String() : tooltipFor (*c));
    repaint();
}

void GatesView::mouseExit (const juce::MouseEvent&)
{
    hover = -1;
    repaint();
}

void GatesView::mouseDown (const juce::MouseEvent& e)
{
    pressed = cellAt (e.position);
    moved = false;
    const auto* c = cell (pressed);
    if (c == nullptr)
        return;

    const auto gate = gateOf (*c);
    if (isPopupClick (e))
    {
        // Clearing pressed makes the drag and release that follow do nothing, so a right-click
        // never opens or closes the gate.
        pressed = -1;
        if (gate.isValid())
            showGateMenu (*engine, gate[rig::uid].toString(), say);
        return;
    }
    if (gate.isValid())
        amountAtPress = (float) shown (gate[rig::amount], 0.0);
}

void GatesView::mouseDrag (const juce::MouseEvent& e)
{
    // For a MIDI socket this return leaves moved false, so the release still counts as a click
    // however far the mouse went.
    const auto* c = cell (pressed);
    if (c == nullptr || c->kind != rig::kAudio)
        return;
    const auto gate = gateOf (*c);
    if (! gate.isValid())
        return;

    const int dy = juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    // Under 3 px the press still counts as a click. Once moved is set the test is skipped, so a
    // drag can come back to its starting amount.
    if (! moved && std::abs (dy) < 3)
        return;
    const auto uid = gate[rig::uid].toString();
    // Reckoned from the amount at the press, not from the last step, so rounding can't pile up.
    // Upward is negative in y: dy = -60 from 0.25 gives 0.25 + 0.5 = 0.75. The last argument is
    // true only for the first write of a drag.
    engine->setGateAmount (uid, amountAtPress + (float) dy / -120.0f, ! moved);
    moved = true;
    tell ("GATE  |  " + engine->describe (c->src, c->dst) + "  |  "
          + juce::String (amountPercent (engine->gate (uid)[rig::amount])) + " %");
}

void GatesView::mouseUp (const juce::MouseEvent&)
{
    const auto* c = cell (pressed);
    pressed = -1;
    if (c == nullptr || moved)
        return;
    // A copy, because a pointer into cells would dangle if an engine call below led to a rebuild.
    const Cell target = *c;

    if (! target.allowed)
    {
        tell ("NO  |  " + engine->describe (target.src, target.dst) + "  |  " + kUphill);
        return;
    }
    if (const auto gate = gateOf (target); gate.isValid())
    {
        engine->setGateOn (gate[rig::uid].toString(), ! (bool) gate[rig::on]);
        return;
    }
    if (const auto port = portOfMidiOut (target.dst); port.isNotEmpty() && ! engine->portOn ("out", port))
        engine->setPortOn ("out", port, true);
    if (engine->addGate (target.kind, target.src, target.dst).isNotEmpty())
        tell ("DUG  |  " + engine->describe (target.src, target.dst));
}

void GatesView::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto* c = cell (cellAt (e.position));
    if (c == nullptr || c->kind != rig::kAudio)
        return;
    const auto gate = gateOf (*c);
    if (! gate.isValid())
        return;
    // Puts the gate at its default: 1.0 into rig::kMain, 0.5 from a field into anything else, 1.0
    // from a hardware input. Both clicks have gone through mouseUp() by now, and toggling twice
    // leaves a gate that was already there open or closed as before.
    const float amount = c->dst == rig::kMain ? 1.0f : (c->src.startsWith ("field:") ? 0.5f : 1.0f);
    engine->setGateAmount (gate[rig::uid].toString(), amount, true);
}

void GatesView::paint (juce::Graphics& g)
{
    paintGrid (g, audioGrid);
    paintGrid (g, midiGrid);

    const auto& p = getPalette (currentSkin());
    const int s = juce::jmin (getHeight(), 18);
    g.setFont (LookAndFeel::data (9.0f));
    g.setColour (legible::reach (p.p7, p.p1, 5.0f));
    g.drawText ("CLICK A SOCKET TO DIG A GATE  |  CLICK A GATE TO OPEN / CLOSE  |  DRAG IT FOR ITS AMOUNT  |  "
                "RIGHT-CLICK FOR MORE",
                0, getHeight() - s, getWidth(), s, juce::Justification::centred, true);
}

void GatesView::paintGrid (juce::Graphics& g, const Grid& grid)
{
    const auto& p = getPalette (currentSkin());
    const auto dim = legible::reach (p.p7, p.p1, 5.0f);
    const bool midi = grid.kind == rig::kMidi;
    const auto accent = midi ? p.p10 : p.p9;
    const float bx = grid.bounds.getX(), by = grid.bounds.getY();

    g.setFont (LookAndFeel::heading (12.0f));
    g.setColour (p.p8.withAlpha ((juce::uint8) 0xd9));
    g.drawText (grid.title, juce::Rectangle<float> (bx, by, 140.0f, 16.0f), juce::Justification::centredLeft, true);

    g.setFont (LookAndFeel::data (8.5f));
    g.setColour (dim);
    g.drawText ("FROM  \\  TO", juce::Rectangle<float> (bx, by + 106.0f, 140.0f, 14.0f),
                juce::Justification::centredLeft, true);

    g.setFont (LookAndFeel::font (11.0f));
    g.setColour (p.p8.withAlpha ((juce::uint8) 0xcc));
    for (size_t c = 0; c < grid.cols.size(); ++c)
    {
        // Turning by -90 degrees about (cx, cy) makes the text run upward. From by + 118 a label
        // of 100 px reaches by + 18, just under the title, which ends at by + 16.
        const float cx = bx + 150.0f + 24.0f * (float) c + 12.0f, cy = by + 118.0f;
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, cx, cy));
        g.drawText (grid.cols[c].label, juce::Rectangle<float> (cx, cy - 12.0f, 100.0f, 24.0f),
                    juce::Justification::centredLeft, true);
    }

    for (size_t r = 0; r < grid.rows.size(); ++r)
    {
        const auto& row = grid.rows[r];
        const float ry = by + 124.0f + 24.0f * (float) r;
        if (r % 2 == 0)
        {
            g.setColour (p.p1.withAlpha ((juce::uint8) 0x80));
            g.fillRect (juce::Rectangle<float> (bx, ry, grid.bounds.getWidth(), 24.0f));
        }
        // Only audio rows that stand for a field are asked. The engine's wording matters: a reason
        // starting with MUTED is shown as such, and any other text is taken as a solo elsewhere.
        const auto why = ! midi && row.mixUid.isNotEmpty() ? engine->mixWhy (row.mixUid) : juce::String();
        auto text = row.label;
        if (why.startsWith ("MUTED"))
            text << "  MUTED";
        else if (why.isNotEmpty())
            text << "  SOLO ELSEWHERE";
        g.setColour (why.isNotEmpty() ? p.p11 : p.p8.withAlpha ((juce::uint8) 0xcc));
        g.drawFittedText (text, juce::roundToInt (bx + 4.0f), juce::roundToInt (ry), 136, 24,
                          juce::Justification::centredRight, 1, 0.7f);
    }

    if (! grid.rows.empty())
    {
        g.setColour (p.p6);
        // Draws one line more than there are columns, to close the right edge.
        for (size_t c = 0; c <= grid.cols.size(); ++c)
            g.fillRect (juce::Rectangle<float> ((float) (int) (bx + 150.0f + 24.0f * (float) c), by + 124.0f, 1.0f,
                                                grid.bounds.getBottom() - (by + 124.0f)));
    }

    for (size_t i = 0; i < cells.size(); ++i)
    {
        const auto& c = cells[i];
        if (c.kind != grid.kind)
            continue;
        const auto s = c.rect.reduced (5.0f);
        const bool hot = (int) i == hover;
        if (! c.allowed)
        {
            g.setColour (p.p6);
            g.drawLine (s.getX() + 3.0f, s.getY() + 3.0f, s.getRight() - 3.0f, s.getBottom() - 3.0f, 1.0f);
            g.drawLine (s.getRight() - 3.0f, s.getY() + 3.0f, s.getX() + 3.0f, s.getBottom() - 3.0f, 1.0f);
            continue;
        }
        const auto gate = gateOf (c);
        if (! gate.isValid())
        {
            g.setColour (hot ? p.p8.withAlpha ((juce::uint8) 0x99) : p.p2);
            g.drawEllipse (s.withSizeKeepingCentre (6.0f, 6.0f), 1.0f);
            continue;
        }
        // A MIDI gate draws full. For audio the square is 24 - 2 * 5 = 14 px high, so a level of
        // 0.25 fills the lowest 3.5 px.
        const float level = midi ? 1.0f : (float) shown (gate[rig::amount], 0.0, 0.0, 1.0);
        const bool open = gate[rig::on];
        // A gate that is closed or at 0 isn't marked, even if the engine gives a reason: it would
        // pass nothing anyway.
        const bool bad = engine->gateWhy (gate[rig::uid].toString()).isNotEmpty() && level > 0.0f && open;
        g.setColour (p.p3);
        g.fillRect (s);
        if (open)
        {
            g.setColour ((bad ? p.p11 : accent).withAlpha ((juce::uint8) 0xd9));
            g.fillRect (s.withTop (s.getBottom() - level * s.getHeight()));
        }
        g.setColour (hot ? p.p8 : (open ? (bad ? p.p11 : accent) : p.p7));
        g.drawRect (s, 1.0f);
    }
}

// The size decides which cells exist and where the MIDI matrix goes, so a resize needs the full
// rebuild, done at once and not left to the timer.
void GatesView::resized() { rebuild(); }

// Only a flag is raised, so a burst of tree changes costs at most one rebuild per 66 ms tick.
void GatesView::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) { needsRebuild = true; }
void GatesView::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) { needsRebuild = true; }
void GatesView::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) { needsRebuild = true; }
void GatesView::valueTreeRedirected (juce::ValueTree&) { needsRebuild = true; }

void GatesView::timerCallback()
{
    if (! needsRebuild)
        return;
    needsRebuild = false;
    rebuild();
}
} // namespace vesk::zanjara::ui
