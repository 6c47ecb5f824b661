/*
 * Draws the page of cards and stones with the gates that run between them, and keeps the still
 * parts in a picture that is redrawn only when what it shows has changed. Each paint resolves the
 * gates' ends, makes their curves, gathers the look of everything in `now` and compares it with
 * `pictured`. Moving dots are laid over the picture while the transport plays. At rest the cards'
 * bodies are part of the picture, otherwise each card paints its own; cardsInPicture tells the
 * cards which holds.
 */
#include "DitchView.h"
#include "look/Legible.h"
#include "look/LookAndFeel.h"
#include "look/Shown.h"
#include "look/Skin.h"
#include <set>

namespace vesk::zanjara::ui
{
namespace
{
const Palette& pal() { return getPalette (currentSkin()); }

juce::Colour dimLabel() { return legible::reach (pal().p7, pal().p1, 5.0f); }

juce::Colour alpha (juce::Colour c, int a) { return c.withAlpha ((juce::uint8) a); }

/** The curve of a gate or a dig from a to b, made in p (a path kept across paints allocates nothing). */
void curve (juce::Path& p, juce::Point<float> a, juce::Point<float> b, float minBend)
{
    // The control points lie level with the ends, so the curve leaves a to the right and reaches b
    // from the left. With a minBend of 40, ends 200 apart bend by 90 and ends 50 apart by 40
    // instead of 22.5.
    const float d = juce::jmax (std::abs (b.x - a.x) * 0.45f, minBend);
    p.clear();
    p.startNewSubPath (a);
    p.cubicTo (a.x + d, a.y, b.x - d, b.y, b.x, b.y);
}

// `dashed` is working space: what it held is replaced, so one path can serve many strokes in turn.
void strokeDashed (juce::Graphics& g, const juce::Path& path, float width, float dash, float gap, juce::Path& dashed)
{
    const float pattern[] = { dash, gap };
    juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke (dashed, path, pattern, 2);
    g.fillPath (dashed);
}

// Every dot of a gate in one path, found in one walk along the curve: a fill per dot would build
// an edge table per dot, thousands a frame on a big rig.
void dotsAlong (const juce::Path& path, float first, float spacing, float diameter, juce::Path& dots)
{
    dots.clear();
    // `walked` is the length of the segments already passed and `next` the distance of the next
    // dot from the start. With first 10, spacing 18 and two segments of 30, dots fall at 10, 28
    // and 46, the last one 16 into the second segment. The spacing must be above zero, or the
    // inner loop would not end.
    float walked = 0.0f, next = first;
    for (juce::PathFlatteningIterator it (path, {}, juce::Path::defaultToleranceForMeasurement); it.next();)
    {
        const juce::Line<float> segment (it.x1, it.y1, it.x2, it.y2);
        const float length = segment.getLength();
        while (next <= walked + length)
        {
            const auto at = segment.getPointAlongLine (next - walked);
            dots.addEllipse (at.x - diameter / 2.0f, at.y - diameter / 2.0f, diameter, diameter);
            next += spacing;
        }
        walked += length;
    }
}
} // namespace

// Finds where a gate meets its card or stone: sources on the right edge, destinations on the left.
// False means that no such card or stone is on the page, and `point` is then left as it was.
bool DitchView::endPoint (const juce::String& endpoint, bool isSource, const juce::String& kind, juce::Point<float>& point) const
{
    const auto end = rig::parse (endpoint);
    if (end.onField())
    {
        for (const auto& c : cards)
            if (c->uid == end.id)
            {
                const auto b = c->getBounds().toFloat();
                // MIDI is tested first, so a MIDI gate meets its port whatever kind the end has.
                // On a low card the point moves up to stay 8 above the bottom: at height 60 the
                // MIDI port's 74 becomes 52.
                const float portY = kind == rig::kMidi ? 74.0f : end.kind == rig::End::sideChain ? 56.0f : 38.0f;
                point = { isSource ? b.getRight() : b.getX(), b.getY() + juce::jmin (b.getHeight() - 8.0f, portY) };
                return true;
            }
        return false;
    }
    // A stone is matched by the whole endpoint text, not by the parsed id.
    for (const auto& s : stones)
        if (s.id == endpoint)
        {
            point = { isSource ? s.area.getRight() : s.area.getX(), s.area.getCentreY() };
            return true;
        }
    return false;
}

void DitchView::resolveGates()
{
    const auto gates = engine->rigTree.getChildWithName (rig::GATES);
    // ValueTree's == asks whether both refer to the same node, so this notices gates added,
    // removed or reordered. New ends on an existing gate, or a card that moved, show up only if
    // gatesMoved was set.
    bool same = ! gatesMoved && drawnFrom.size() == (size_t) gates.getNumChildren();
    for (int i = 0; same && i < gates.getNumChildren(); ++i)
        same = gates.getChild (i) == drawnFrom[(size_t) i];
    if (same)
        return;

    gatesMoved = false;
    drawnFrom.clear();
    std::map<juce::String, DrawnGate> old;
    for (auto& d : drawn)
        old.emplace (d.uid, std::move (d));
    drawn.clear();
    for (const auto& gate : gates)
    {
        // Noted before the ends are looked up: a gate that cannot be drawn must count too, or the
        // lists would differ in length and be resolved again at every paint.
        drawnFrom.push_back (gate);
        const auto kind = gate[rig::kind].toString();
        juce::Point<float> a, b;
        if (! endPoint (gate[rig::src].toString(), true, kind, a) || ! endPoint (gate[rig::dst].toString(), false, kind, b))
            continue;
        DrawnGate d;
        d.gate = gate;
        d.uid = gate[rig::uid].toString();
        d.midi = kind == rig::kMidi;
        d.a = a;
        d.b = b;
        // A gate whose ends stayed keeps its outlines.
        if (auto kept = old.find (d.uid); kept != old.end() && kept->second.a == a && kept->second.b == b)
        {
            d.bed = std::move (kept->second.bed);
            d.water = std::move (kept->second.water);
            // The scale and width that the outlines were made for travel with them, so paintGate
            // can tell whether they still fit.
            d.scale = kept->second.scale;
            d.waterWidth = kept->second.waterWidth;
        }
        drawn.push_back (std::move (d));
    }

    // The hit outlines are those of the gates drawn, each made anew by every paint.
    std::set<juce::String> uids;
    for (auto& d : drawn)
        uids.insert (d.uid);
    // Drops the outlines of gates no longer drawn, so the pointer cannot hit a gate that has gone.
    for (auto entry = gatePaths.begin(); entry != gatePaths.end();)
        entry = uids.count (entry->first) > 0 ? std::next (entry) : gatePaths.erase (entry);
    // Makes an empty path for a new gate. paint writes the outline through this pointer, so the
    // entry must stay in gatePaths as long as the gate is in `drawn`.
    for (auto& d : drawn)
        d.hit = &gatePaths[d.uid];
}

// An opaque component has to cover all of its area itself, which is why paint gives the picture a
// solid ground whenever `beneath` is set. An empty function makes the page see-through again.
void DitchView::setBeneath (std::function<void (juce::Graphics&)> paintBeneath)
{
    beneath = std::move (paintBeneath);
    setOpaque (beneath != nullptr);
    repaint();
}

// Copies what the still picture depends on into `now`. Whatever paintStill comes to show must be
// read here as well, or a change in it would not cause a redraw.
void DitchView::readStill (bool playing)
{
    now.palette = pal();
    now.beneath = beneath != nullptr;
    now.bounds = getBounds();
    now.empty = cards.empty();
    now.stones = stones;

    now.gates.resize (drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        const auto& d = drawn[i];
        auto& look = now.gates[i];
        look.a = d.a;
        look.b = d.b;
        look.midi = d.midi;
        look.on = (bool) d.gate.getProperty (rig::on, true);
        look.why = engine->gateWhy (d.uid);
        look.amount = (float) shown (d.gate.getProperty (rig::amount, 0.0), 0.0);
        look.loop = (bool) d.gate.getProperty (rig::loop, false);
        look.hot = d.uid == hoverGate || d.uid == pressedGate;
        // The entries are reused from an earlier paint, so the text of a gate that was hot then
        // must be emptied.
        look.label = {};
        if (look.hot)
        {
            look.label = d.midi ? "MIDI" + engine->describeShape (d.uid) : juce::String (amountPercent (d.gate[rig::amount])) + " %";
            if (look.loop)
                look.label << "  LOOP (BACK UPHILL, ONE BLOCK LATE)";
            if (! look.on)
                look.label << "  CLOSED";
            if (look.why.isNotEmpty() && look.on)
                look.label << "  |  " << look.why;
        }
    }

    // While the transport plays the dots run under the cards, which then show their own bodies.
    now.withCards = ! playing;
    // With no cards listed while playing, paintStill draws none, and a change on a card does not
    // make the page's picture out of date.
    now.cards.resize (playing ? 0 : cards.size());
    for (size_t i = 0; i < now.cards.size(); ++i)
    {
        auto& c = *cards[i];
        c.readLook();
        // A hidden card gets an empty rectangle, which paintStill's clip test then skips.
        now.cards[i] = { c.isVisible() ? c.getBounds() : juce::Rectangle<int>(), c.look };
    }
}

void DitchView::paint (juce::Graphics& g)
{
    // Comes first, because the steps below walk `drawn` and the looks by the same index and need
    // them equal in length and order.
    resolveGates();
    const bool playing = engine->clock.playing.load();

    // Every paint makes each gate's curve, its length and its hit outline anew.
    for (auto& d : drawn)
    {
        curve (d.curve, d.a, d.b, 40.0f);
        d.length = d.curve.getLength();
        // Twelve wide, so that a gate is easier to hit than its bed, which is 7 wide, or the
        // thinner dashes.
        juce::PathStrokeType (12.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (*d.hit, d.curve);
    }

    readStill (playing);
    if (picture.stale (*this, g, getLocalBounds()) || ! (now == pictured))
    {
        picture.redraw (beneath != nullptr ? pal().p0 : juce::Colours::transparentBlack, [this] (juce::Graphics& into) { paintStill (into); });
        // Swapped after the redraw, since paintStill reads `now`. The old looks become the buffer
        // that the next paint fills.
        std::swap (now, pictured);
    }
    picture.show (g);
    // JUCE paints the children after this method and calls paintOverChildren last, so the flag
    // holds for the cards of this one pass.
    cardsInPicture = pictured.withCards;

    // The dots are what moves: over the picture, while the transport plays.
    if (! playing)
        return;
    g.setColour (alpha (pal().p8, 0x59));
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        const auto& look = pictured.gates[i];
        // Dots stand for sound that flows: MIDI gates, closed or blocked ones and those with an
        // amount of zero get none.
        if (look.midi || ! look.on || look.amt() <= 0.0f || look.blocked())
            continue;
        // The first dot's offset wraps within one spacing, so the row seems to run on without a
        // jump: a phase of 0.5 gives 20, which wraps to 2, and dots at 2, 20 and 38. An amount of
        // 0.5 makes them 2.3 across.
        dotsAlong (drawn[i].curve, std::fmod (flowPhase * 40.0f, 18.0f), 18.0f, look.amt() * 1.4f + 1.6f, scratch);
        g.fillPath (scratch);
    }
}

void DitchView::paintGate (juce::Graphics& g, DrawnGate& d, const GateLook& look, float scale)
{
    const auto& p = pal();
    const auto& path = d.curve;
    const bool on = look.on;
    const float amt = look.amt();
    // Being blocked outranks the kind of gate, so a blocked MIDI gate is p11 as well.
    const auto colour = look.blocked() ? p.p11 : d.midi ? p.p10 : p.p9;

    if (d.midi)
    {
        g.setColour (alpha (colour, on ? 0xe6 : 0x4c));
        strokeDashed (g, path, look.hot ? 2.4f : 1.6f, 2.0f, 4.0f, scratch);
    }
    else
    {
        // The bed is outlined anew only for another scale. The water depends on the scale too, so
        // its width is set to -1, which no real width of 1.2 or more equals, and it is remade when
        // next needed.
        if (d.scale != scale)
        {
            juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (d.bed, path, {}, scale);
            d.scale = scale;
            d.waterWidth = -1.0f;
        }
        g.setColour (p.p3);
        g.fillPath (d.bed);
        // An open gate with an amount of zero carries nothing and is dashed like a closed one. An
        // amount of 0.5 gives water 3.2 wide.
        if (amt > 0.0f && on)
        {
            const float width = amt * 4.0f + 1.2f;
            if (d.waterWidth != width)
            {
                juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                    .createStrokedPath (d.water, path, {}, scale);
                d.waterWidth = width;
            }
            g.setColour (alpha (colour, look.hot ? 0xf2 : 0xb2));
            g.fillPath (d.water);
        }
        else
        {
            g.setColour (alpha (p.p7, 0x99));
            strokeDashed (g, path, 1.2f, 5.0f, 5.0f, scratch);
        }
    }

    // Half the length along the curve, so the box sits on the line even where it bends. d.length
    // is the one paint has just measured.
    const auto m = path.getPointAlongPath (d.length / 2.0f);
    const juce::Rectangle<float> box (m.x - 3.5f, m.y - 6.0f, 7.0f, 12.0f);
    g.setColour (p.p3);
    g.fillRect (box);
    g.setColour (on ? colour : p.p7);
    g.drawRect (box, 1.0f);
    if (on)
    {
        g.setColour (colour);
        // Fills from the bottom up: at 0.25 the bar is 2.25 high and starts 2.25 below the middle,
        // so its foot stays at 4.5.
        g.fillRect (m.x - 2.0f, m.y - 4.5f + (1.0f - amt) * 9.0f, 4.0f, 9.0f * amt);
    }

    if (look.hot)
    {
        const auto font = LookAndFeel::data (9.0f);
        const float tw = font.getStringWidthFloat (look.label) + 12.0f;
        g.setColour (alpha (p.p3, 0xd9));
        // The ground hugs the text in the middle of a strip 240 wide: for tw = 100 it starts 50
        // left of the gate's middle.
        g.fillRoundedRectangle (m.x - 120.0f + (240.0f - tw) / 2.0f, m.y - 24.0f, tw, 13.0f, 2.0f);
        g.setColour (p.p8);
        g.setFont (font);
        g.drawText (look.label, juce::Rectangle<float> (m.x - 120.0f, m.y - 24.0f, 240.0f, 13.0f), juce::Justification::centred, true);
    }
}

// Paints from the back to the front: what lies beneath, headings, gates, stones, then cards, each
// layer covering the ones before.
void DitchView::paintStill (juce::Graphics& g)
{
    const auto& p = pal();
    const float w = (float) getWidth();
    if (beneath != nullptr)
    {
        // Undoes whatever clip, origin or colour the callback sets, so that the page's own drawing
        // starts from a known state.
        const juce::Graphics::ScopedSaveState keep (g);
        beneath (g);
    }

    g.setColour (dimLabel());
    g.setFont (LookAndFeel::data (8.5f));
    g.drawText ("THE RIVER", juce::Rectangle<float> (18.0f, 4.0f, 136.0f, 12.0f), juce::Justification::centred, true);
    g.drawText ("THE OUTLET", juce::Rectangle<float> (w - 154.0f, 4.0f, 136.0f, 12.0f), juce::Justification::centred, true);

    // A stroke is outlined as finely as the device's pixels need: the outlines kept are those of one scale.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    for (size_t i = 0; i < drawn.size(); ++i)
        paintGate (g, drawn[i], now.gates[i], scale);

    for (const auto& s : stones)
    {
        g.setColour (p.p3);
        g.fillRoundedRectangle (s.area, 3.0f);
        g.setColour (p.p2);
        g.drawRoundedRectangle (s.area, 3.0f, 1.0f);
        g.setColour (alpha (p.p8, 0xd9));
        g.setFont (LookAndFeel::font (11.0f));
        g.drawFittedText (s.label,
                          juce::Rectangle<int> (juce::roundToInt (s.area.getX() + 10.0f), juce::roundToInt (s.area.getY() + 2.0f),
                                                juce::roundToInt (juce::jmax (s.area.getWidth() - 20.0f, 0.0f)),
                                                juce::roundToInt (juce::jmax (s.area.getHeight() - 4.0f, 0.0f))),
                          juce::Justification::centred, 1, 0.7f);

        // The same edge and height that endPoint gives, so a gate ends in the middle of the ring.
        // A source also has a filled centre.
        const juce::Point<float> c (s.source ? s.area.getRight() : s.area.getX(), s.area.getCentreY());
        const auto accent = s.midi ? p.p10 : p.p9;
        g.setColour (p.p3);
        g.fillEllipse (c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f);
        g.setColour (accent);
        if (s.source)
            g.fillEllipse (c.x - 2.0f, c.y - 2.0f, 4.0f, 4.0f);
        g.drawEllipse (c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f, 1.0f);
    }

    if (cards.empty())
    {
        g.setFont (LookAndFeel::heading (13.0f));
        g.setColour (dimLabel());
        // Leaves 180 free on both sides, clear of the river and outlet headings, which reach 154
        // in from the edges.
        g.drawText ("AN EMPTY DITCH.  + ADD A VESK PRODUCT, OR RIGHT-CLICK THE GROUND",
                    juce::Rectangle<int> (180, 0, juce::jmax (getWidth() - 360, 0), juce::jmax (getHeight(), 0)),
                    juce::Justification::centred, true);
    }

    // The cards lie over the page, each within its own bounds.
    for (size_t i = 0; i < now.cards.size(); ++i)
    {
        const juce::Graphics::ScopedSaveState keep (g);
        const auto& bounds = now.cards[i].first;
        // The bounds are in page coordinates, so the clip is set before the origin moves. False
        // means nothing of the card is left to paint, as with a hidden one.
        if (g.reduceClipRegion (bounds))
        {
            g.setOrigin (bounds.getPosition());
            cards[i]->paintBody (g);
        }
    }
}

void DitchView::paintOverChildren (juce::Graphics& g)
{
    // The cards are painted: one painted on its own shows its own body.
    cardsInPicture = false;
    // While the source field is gone (undone mid-dig) no line runs from empty ground.
    if (! digging || fieldGone (digSrc))
        return;
    g.setColour (alpha (digKind == rig::kMidi ? pal().p10 : pal().p9, 0xe6));
    juce::Path line, dashed;
    curve (line, digFrom, digTo, 30.0f);
    strokeDashed (g, line, 2.0f, 6.0f, 4.0f, dashed);
}

// Must run before paintBody, which takes the reason text from `look` and the rest from the card
// itself. A field that paintBody comes to use has to be copied here too, or the kept picture would
// not notice its change.
void DitchView::Card::readLook()
{
    look.palette = pal();
    look.product = product;
    look.kind = kind;
    look.why = owner.engine->fieldWhy (uid);
    look.on = on;
    look.live = live;
    look.takesAudio = takesAudio;
    look.givesAudio = givesAudio;
    look.acceptsMidi = acceptsMidi;
    look.producesMidi = producesMidi;
    look.hasSide = hasSide;
}

void DitchView::Card::paint (juce::Graphics& g)
{
    // When the page's picture already holds the body, only the parts that keep moving are painted
    // here.
    if (! owner.cardsInPicture)
    {
        readLook();
        if (body.stale (*this, g, getLocalBounds()) || ! (look == pictured))
        {
            body.redraw (juce::Colours::transparentBlack, [this] (juce::Graphics& into) { paintBody (into); });
            pictured = look;
        }
        body.show (g);
    }
    // The meter and the CPU figure stay out of both pictures, as they would force a redraw at
    // nearly every change of level.
    paintLive (g);
}

void DitchView::Card::paintBody (juce::Graphics& g) const
{
    const auto& p = pal();
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto& why = look.why;

    LookAndFeel::drawPanel (g, { 0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) }, {}, on && live);

    g.setColour (alpha (p.p6, 0x8c));
    // The ruled lines run from 22.5 to w - 14.5, so a card 37 wide or less has no room for them.
    if (w - 14.5f > 22.5f)
        for (float y = 30.5f; y < h - 26.5f; y += 6.0f)
            g.fillRect (22.5f, std::floor (y), w - 14.5f - 22.5f, 1.0f);

    g.setFont (LookAndFeel::heading (13.0f));
    g.setColour (! live ? p.p11 : on ? p.p8 : dimLabel());
    g.drawFittedText (rig::shortName (product), { 26, 6, juce::roundToInt (w - 33.0f), 18 }, juce::Justification::centredLeft, 1, 0.6f);

    g.setFont (LookAndFeel::data (8.5f));
    g.setColour (dimLabel());
    g.drawText (kind, juce::Rectangle<float> (26.0f, 22.0f, 90.0f, 10.0f), juce::Justification::centredLeft, true);

    if (givesAudio)
    {
        // The meter's empty track; paintLive fills this same rectangle from the left, so the two
        // must keep the same measures.
        g.setColour (p.p3);
        g.fillRect (12.0f, h - 25.5f, w - 25.0f, 3.0f);
    }

    if (why.isNotEmpty())
    {
        const auto font = LookAndFeel::data (8.0f);
        const float t = font.getStringWidthFloat (why);
        const int x0 = hasSide ? 40 : 14;
        // The text ends at the same place with or without a side port: at w = 200 it is 145 wide
        // from 40 or 171 wide from 14, and both reach 185. A wider text goes on two lines and is
        // then squeezed.
        const int m = ((int) w - 1) - 54 + (hasSide ? 0 : 26);
        const int lines = t > (float) m ? 2 : 1;
        const int height = lines == 2 ? 25 : 13;
        g.setColour (alpha (p.p3, 0xd9));
        g.fillRect ((float) x0 - 4.0f, 42.0f, juce::jmax (juce::jmin (t, (float) m) + 8.0f, 0.0f), (float) height);
        g.setColour (live ? alpha (p.p10, 0xd9) : p.p11);
        g.setFont (font);
        g.drawFittedText (why, { x0, 42, m, height }, juce::Justification::centredLeft, lines, 0.7f);
    }

    const auto port = [&g, &p] (float x, float y, juce::Colour ring, bool disc)
    {
        g.setColour (p.p3);
        g.fillEllipse (x - 4.5f, y - 4.5f, 9.0f, 9.0f);
        if (disc)
        {
            g.setColour (ring);
            g.fillEllipse (x - 2.5f, y - 2.5f, 5.0f, 5.0f);
        }
        g.setColour (ring);
        g.drawEllipse (x - 4.5f, y - 4.5f, 9.0f, 9.0f, 1.0f);
    };
    // Inputs are hollow rings on the left edge and outputs have a disc on the right. The heights
    // 38, 56 and 74 are those of endPoint and must change together with them, or gates would miss
    // their ports.
    if (takesAudio)
        port (1.5f, 38.0f, p.p9, false);
    if (hasSide)
        port (1.5f, 56.0f, alpha (p.p9, 0x99), false);
    if (acceptsMidi)
        port (1.5f, 74.0f, p.p10, false);
    if (givesAudio)
        port (w - 1.5f, 38.0f, p.p9, true);
    if (producesMidi)
        port (w - 1.5f, 74.0f, p.p10, true);

    if (hasSide)
    {
        g.setFont (LookAndFeel::data (7.5f));
        g.setColour (dimLabel());
        g.drawText ("SIDE", juce::Rectangle<float> (10.0f, 51.0f, 30.0f, 10.0f), juce::Justification::centredLeft, false);
    }
}

void DitchView::Card::paintLive (juce::Graphics& g) const
{
    const auto& p = pal();
    const float w = (float) getWidth(), h = (float) getHeight();
    // Left out at half a percent or less, and on cards too narrow to hold it beside the kind.
    if (live && cpu > 0.005f && w - 1.0f > 150.0f)
    {
        g.setFont (LookAndFeel::data (8.5f));
        g.setColour (dimLabel());
        // The text is made again only when the rounded figure changes: 0.118 and 0.123 both read
        // 12% CPU.
        if (const int percent = juce::roundToInt (cpu * 100.0f); percent != cpuShown)
        {
            cpuShown = percent;
            cpuText = juce::String (percent) + "% CPU";
        }
        g.drawText (cpuText, juce::Rectangle<float> (w - 70.5f, 22.0f, 62.0f, 10.0f), juce::Justification::centredRight, false);
    }
    if (givesAudio)
    {
        g.setColour (meter > 1.0f ? p.p11 : p.p9);
        // The bar's length is limited to the track, so a meter of 1.5 shows as full, and the
        // colour tells that it went past 1.
        g.fillRect (12.0f, h - 25.5f, juce::jmax (0.0f, (w - 25.0f) * juce::jlimit (0.0f, 1.0f, meter)), 3.0f);
    }
}

void DitchView::Card::Light::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    // The lamp follows the toggle state and the hover; being pressed has no look of its own.
    LookAndFeel::drawLamp (g, getLocalBounds().toFloat().reduced (2.0f), getToggleState(), highlighted);
}
} // namespace vesk::zanjara::ui
