/*
 * Turns mouse input on the page into gate edits. A press starts a dig from a spout, holds a gate,
 * or opens a field's window; the drag and release then act on what the press stored in digging,
 * pressedGate and moved. Hit tests work on the cards, stones and gate outlines the page keeps, and
 * the results go to the engine as endpoint strings. Hover uses the same order of tests as the
 * press, so cursor and tooltip announce what a click will do.
 */
#include "DitchView.h"
#include "look/Shown.h"
#include "pages/GateMenu.h"

namespace vesk::zanjara::ui
{
std::function<void (const juce::String&)> DitchView::defaultGateMenu()
{
    return [this] (const juce::String& uid) { showGateMenuImpl (*engine, uid, say); };
}

DitchView::Card* DitchView::cardAt (juce::Point<float> p) const
{
    // The 6 pixel margin is on the left and right only, so a dig released just short of a card's
    // edge still lands on it. The first card that matches wins.
    for (const auto& c : cards)
        if (c->getBounds().toFloat().expanded (6.0f, 0.0f).contains (p))
            return c.get();
    return nullptr;
}

const DitchView::Stone* DitchView::stoneAt (juce::Point<float> p) const
{
    for (const auto& s : stones)
        if (s.area.expanded (6.0f).contains (p))
            return &s;
    return nullptr;
}

juce::String DitchView::gateAt (juce::Point<float> p) const
{
    // Cards are drawn over the gates: inside one the card takes the mouse, never a gate behind it.
    for (const auto& c : cards)
        if (c->getBounds().toFloat().contains (p))
            return {};
    for (const auto& [uid, outline] : gatePaths)
        if (outline.contains (p))
            return uid;
    return {};
}

// True just for a field endpoint whose field no longer exists; an output or MIDI port endpoint is
// never reported as gone.
bool DitchView::fieldGone (const juce::String& endpoint) const
{
    const auto end = rig::parse (endpoint);
    return end.onField() && ! engine->field (end.id).isValid();
}

bool DitchView::inTitle (const Card& card, juce::Point<float> p)
{
    const auto b = card.getBounds().toFloat();
    // The title is the top 24 pixels without the leftmost 22, so a press in that corner doesn't
    // open the window.
    return juce::Rectangle<float>::leftTopRightBottom (b.getX() + 22.0f, b.getY(), b.getRight(), b.getY() + 24.0f).contains (p);
}

// Fills the three out parameters only when it returns true. Cards are tried before stones, and a
// stone counts only if it is a source.
bool DitchView::spoutAt (juce::Point<float> p, juce::String& endpoint, juce::String& kind, juce::Point<float>& spout) const
{
    for (const auto& c : cards)
    {
        const auto b = c->getBounds().toFloat();
        const juce::Point<float> audio (b.getRight(), b.getY() + 38.0f);
        // The MIDI spout sits 74 pixels down, or 8 above the bottom on a short card: a height of
        // 60 puts it at 52. There it is 14 pixels from the audio spout at 38, so their 10 pixel
        // circles overlap and the audio test, coming first, wins.
        const juce::Point<float> midi (b.getRight(), b.getY() + juce::jmin (b.getHeight() - 8.0f, 74.0f));
        if (c->givesAudio && p.getDistanceFrom (audio) < 10.0f)
        {
            endpoint = "field:" + c->uid;
            kind = rig::kAudio;
            spout = audio;
            return true;
        }
        if (c->producesMidi && p.getDistanceFrom (midi) < 10.0f)
        {
            endpoint = "field:" + c->uid;
            kind = rig::kMidi;
            spout = midi;
            return true;
        }
    }
    for (const auto& s : stones)
        if (s.source && s.area.expanded (4.0f).contains (p))
        {
            endpoint = s.id;
            kind = s.midi ? rig::kMidi : rig::kAudio;
            spout = { s.area.getRight(), s.area.getCentreY() };
            return true;
        }
    return false;
}

void DitchView::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    // Repaints only when the hovered gate changes, not on each mouse move.
    if (const auto gate = gateAt (p); gate != hoverGate)
    {
        hoverGate = gate;
        repaint();
    }

    juce::String endpoint, kind;
    juce::Point<float> spout;
    if (spoutAt (p, endpoint, kind, spout))
    {
        setMouseCursor (juce::MouseCursor::CrosshairCursor);
        setTooltip (kind == rig::kMidi ? "DRAG FROM HERE TO DIG A MIDI GATE: to a field or an outlet stone"
                                       : "DRAG FROM HERE TO DIG A GATE: to a field or an outlet stone");
    }
    else if (hoverGate.isNotEmpty())
    {
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
        setTooltip ("A GATE: drag up / down for its AMOUNT, click to OPEN / CLOSE, double-click: back to default, right-click for more");
    }
    else if (auto* card = cardAt (p); card != nullptr && inTitle (*card, p))
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        setTooltip ("Open " + rig::shortName (card->product)
                    + "'s own window (right-click: TURN OFF, RESET, ADD AFTER, SEND TO, REMOVE)");
    }
    else
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        setTooltip ({});
    }
}

void DitchView::mouseExit (const juce::MouseEvent&)
{
    hoverGate = {};
    repaint();
}

void DitchView::mouseDown (const juce::MouseEvent& e)
{
    moved = false;
    const auto p = e.position;

    // A popup click returns before any press state is set, so the release that follows has no gate
    // to toggle.
    if (isPopupClick (e))
    {
        if (const auto gate = gateAt (p); gate.isNotEmpty())
        {
            if (gateMenu)
                gateMenu (gate);
        }
        else if (auto* card = cardAt (p))
            fieldMenu (*card);
        else if (stoneAt (p) == nullptr)
            groundMenu();
        return;
    }

    juce::String endpoint, kind;
    juce::Point<float> spout;
    // Spouts are tested first because half of each circle lies outside its card, where a gate may
    // run beneath it.
    if (spoutAt (p, endpoint, kind, spout))
    {
        digging = true;
        digSrc = endpoint;
        digKind = kind;
        digFrom = spout;
        digTo = p;
    }
    else if (const auto gate = gateAt (p); gate.isNotEmpty())
    {
        pressedGate = gate;
        // The drag is measured from this amount and not from the last value written, so rounding
        // and limits don't add up along the way.
        amountAtPress = (float) shown (engine->gate (gate).getProperty (rig::amount, 0.0), 0.0);
    }
    else if (auto* card = cardAt (p); card != nullptr && inTitle (*card, p))
    {
        if (openWindow)
            openWindow (card->uid);
    }
}

void DitchView::mouseDrag (const juce::MouseEvent& e)
{
    if (digging)
    {
        digTo = e.position;
        repaint();
        return;
    }

    // MIDI gates stop here with moved still false, so dragging one does nothing until the release,
    // which toggles it like a click.
    const auto gate = engine->gate (pressedGate);
    if (pressedGate.isEmpty() || gate[rig::kind].toString() != rig::kAudio)
        return;

    const int dy = juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    // Less than 3 pixels of travel still counts as a click. Once the drag has begun the threshold
    // is off, so the amount can be brought back to exactly where it started.
    if (! moved && std::abs (dy) < 3)
        return;

    // 160 pixels cover the full range, and up is negative y: from 0.5, dragging up 40 pixels gives
    // 0.5 + 0.25 = 0.75. The last argument is true for the first write of a drag only, which is
    // why moved is set after this call.
    engine->setGateAmount (pressedGate, amountAtPress - (float) dy / 160.0f, ! moved);
    moved = true;
    const int now = amountPercent (engine->gate (pressedGate)[rig::amount]);
    say ("GATE  |  " + engine->describeGate (gate) + "  |  " + juce::String (now) + " %");
}

void DitchView::mouseUp (const juce::MouseEvent& e)
{
    if (digging)
    {
        finishDig (e.position);
        repaint();
        return;
    }
    // A press that never became a drag is a click, and flips the gate between open and closed.
    if (pressedGate.isNotEmpty() && ! moved)
        engine->setGateOn (pressedGate, ! (bool) engine->gate (pressedGate).getProperty (rig::on, true));
    pressedGate = {};
}

void DitchView::finishDig (juce::Point<float> p)
{
    // Cleared before any of the early returns, so however the dig ends, the next drag doesn't
    // continue it.
    digging = false;
    juce::String target;

    // A field that went while the button was down (an undo, say) ends the dig unwritten: the
    // engine would dig a gate from a uid no field has, and the redo would be lost.
    if (fieldGone (digSrc))
        return;

    if (auto* card = cardAt (p))
    {
        const auto uid = card->uid;
        if ("field:" + uid == digSrc || fieldGone ("field:" + uid))
            return;
        if (digKind == rig::kAudio && card->hasSide)
        {
            juce::PopupMenu ask;
            ask.addSectionHeader ("DIG INTO " + rig::shortName (card->product));
            ask.addItem (1, "ITS AUDIO IN");
            ask.addItem (2, "ITS SIDE CHAIN");
            // The menu answers later, when the page or either field may be gone. The callback
            // therefore holds a SafePointer and copies of the strings, never the card, and checks
            // them all again; a result of 0 means the menu was dismissed.
            ask.showMenuAsync ({}, [self = juce::Component::SafePointer<DitchView> (this), src = digSrc, uid] (int result)
                               {
                                   const auto dst = "field:" + uid;
                                   if (self == nullptr || result == 0 || self->fieldGone (src) || self->fieldGone (dst))
                                       return;
                                   self->engine->addGate (rig::kAudio, src, result == 2 ? dst + ":side" : dst);
                               });
            return;
        }
        target = "field:" + uid;
    }
    else if (const auto* stone = stoneAt (p); stone != nullptr && stone->target)
    {
        // A stone that isn't a target leaves the target empty, and the dig ends without a gate.
        target = stone->id;
    }

    if (target.isEmpty())
        return;

    const auto uid = engine->addGate (digKind, digSrc, target);
    const auto names = engine->describe (digSrc, target);
    // An empty uid means the engine made no gate. The message below explains a mismatch of kinds,
    // so it is held back when a loop is the reason.
    if (uid.isNotEmpty())
    {
        const auto why = engine->gateWhy (uid);
        say ("DUG  |  " + names + (why.isNotEmpty() ? "  |  " + why : juce::String()));
    }
    else if (! engine->wouldLoop (digSrc, target))
    {
        say ("NO  |  " + engine->describe (digSrc) + " CAN'T RUN INTO " + engine->describe (target)
             + (digKind == rig::kMidi ? "  (MIDI GOES TO A PRODUCT THAT TAKES MIDI, OR A MIDI OUT)"
                                      : "  (AUDIO GOES TO A PRODUCT'S IN, A SIDE CHAIN, OR AN OUTPUT)"));
    }
}

void DitchView::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto uid = gateAt (e.position);
    const auto gate = engine->gate (uid);
    if (! gate.isValid())
        return;
    const bool toMain = gate[rig::dst].toString() == rig::kMain;
    const bool fromField = rig::parse (gate[rig::src].toString()).kind == rig::End::field;
    // The default depends on the ends: 1.0 into main, 0.5 from a field to anywhere else, and 1.0
    // from a source that isn't a field.
    engine->setGateAmount (uid, toMain ? 1.0f : fromField ? 0.5f : 1.0f, true);
    // The clicks of a double-click also reach mouseUp, which toggles the gate, so its state is
    // read afresh here and the gate always ends up open.
    if (! (bool) engine->gate (uid).getProperty (rig::on, true))
        engine->setGateOn (uid, true);
}
} // namespace vesk::zanjara::ui
