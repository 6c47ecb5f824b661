/*
 * Keeps a page of cards and edge stones in step with the rig tree. Tree callbacks mostly just set
 * flags, and the 33 ms timer answers needsRebuild with one rebuild(), which reuses cards by uid
 * and then calls layout() to place stones and cards. Controls on a card write to the engine; a
 * resulting change in the tree comes back through valueTreePropertyChanged() and refresh(), so the
 * rig stays the one source of what a card shows. layout() also sets gatesMoved, which tells the
 * drawing side that gate ends may have shifted.
 */
#include "DitchView.h"
#include "FieldCaps.h"
#include "engine/FieldNode.h"
#include "look/Shown.h"
#include "look/SliderTip.h"
#include "window/LearnMenu.h"
#include <set>
#include <vector>

namespace vesk::zanjara::ui
{
DitchView::DitchView (Engine& e, Say s, std::function<void (const juce::String&)> open)
    : engine (&e), say (std::move (s)), openWindow (std::move (open))
{
    gateMenu = defaultGateMenu();
    engine->rigTree.addListener (this);
    rebuild();
    startTimer (33);
}

DitchView::~DitchView()
{
    // The tree holds a plain pointer to this listener, so it is taken off before any card goes; a
    // later change would otherwise call into a page that is half destroyed.
    engine->rigTree.removeListener (this);
    // Taken off from the last: a card that leaves by itself first finds its place among all the others.
    removeAllChildren();
}

DitchView::Card::Card (DitchView& o, const juce::String& u) : owner (o), uid (u)
{
    setInterceptsMouseClicks (false, true);

    addAndMakeVisible (light);
    light.setTooltip ("ON / OFF. OFF keeps every setting: an effect lets the water through dry, an instrument goes quiet");
    light.onClick = [this]
    {
        // The new state is the opposite of what the rig holds, not of what the button shows. A
        // field without the property counts as on, so its first click writes false.
        owner.engine->setFieldOn (uid, ! (bool) owner.engine->field (uid).getProperty (rig::on, true));
    };
    light.onLearn = [this] { showLearnMenu (*owner.engine, "field:" + uid + ":on", &light, owner.say); };

    addAndMakeVisible (levelSlider);
    levelSlider.setSliderStyle (juce::Slider::LinearBar);
    levelSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // JUCE outlines a bar without a text box in the text box's outline colour: the look draws the bar.
    levelSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    levelSlider.setRange (0.0, 1.25, 0.001);
    levelSlider.setDoubleClickReturnValue (true, 1.0);
    setSliderTip (levelSlider, "LEVEL of what leaves this field (double-click: back to 0 dB; right-click: MIDI LEARN)");
    // dragStarted marks only the first change of a drag, while dragging lasts until the button is
    // let go.
    levelSlider.onDragStart = [this] { dragStarted = dragging = true; };
    levelSlider.onDragEnd = [this] { dragging = false; };
    // A drag with three changes passes newStep as true, false, false, because dragStarted is
    // cleared after each write. Outside a drag, dragging is false and the change passes true.
    levelSlider.onValueChange = [this]
    {
        // A drag is one undo step; a double-click or a key change is a step of its own.
        const bool newStep = dragStarted || ! dragging;
        owner.engine->setFieldLevel (uid, (float) levelSlider.getValue(), newStep);
        dragStarted = false;
    };
    levelSlider.onLearn = [this] { showLearnMenu (*owner.engine, "field:" + uid + ":level", &levelSlider, owner.say); };
}

// Copies the field's state and capabilities into the card. Both controls are set without
// notification: a notifying setValue() would run onValueChange and write the same level back to
// the engine as a new undo step.
void DitchView::Card::refresh()
{
    const auto f = owner.engine->field (uid);
    product = f[rig::product].toString();
    kind = f[rig::kind].toString();
    on = (bool) f.getProperty (rig::on, true);

    // While the bar is held down the hand leads, so a value coming back from the rig does not pull
    // it away.
    if (! levelSlider.isMouseButtonDown())
        levelSlider.setValue (shown (f.getProperty (rig::level, 1.0), 1.0), juce::dontSendNotification);
    light.setToggleState (on, juce::dontSendNotification);

    const auto caps = fieldCaps (*owner.engine, uid);
    live = caps.live;
    takesAudio = caps.takesAudio;
    hasSide = caps.hasSide;
    givesAudio = caps.givesAudio;
    acceptsMidi = caps.acceptsMidi;
    producesMidi = caps.producesMidi;

    // A field that gives no audio has no level to set, so its bar is hidden.
    levelSlider.setVisible (givesAudio);
    repaint();
}

void DitchView::Card::resized()
{
    light.setBounds (8, 9, 13, 13);
    // The bar hangs from the bottom edge: a card of 176 by 96 gets it at y 76, 152 wide.
    levelSlider.setBounds (12, getHeight() - 20, getWidth() - 24, 11);
}

// Matches cards to FIELDS by uid. A field that stays keeps its component, and with it the meter
// and any drag under way; the order of `cards` follows the tree.
void DitchView::rebuild()
{
    // Cleared before the work, so a change flagged while it runs is picked up at the next tick and
    // not lost.
    needsRebuild = false;

    std::map<juce::String, std::unique_ptr<Card>> old;
    for (auto& c : cards)
    {
        auto uid = c->uid;
        old[uid] = std::move (c);
    }
    // The moves above left null pointers behind, so the list is emptied before it is filled again.
    cards.clear();

    for (const auto& f : engine->rigTree.getChildWithName (rig::FIELDS))
    {
        if (! f.hasType (rig::FIELD))
            continue;
        const auto uid = f[rig::uid].toString();
        if (auto kept = old.find (uid); kept != old.end())
        {
            cards.push_back (std::move (kept->second));
            old.erase (kept);
            cards.back()->refresh();
        }
        else
        {
            cards.push_back (std::make_unique<Card> (*this, uid));
            cards.back()->refresh();
            addAndMakeVisible (*cards.back());
        }
    }
    // Cards left in `old` go with it, and leave the page.
    old.clear();
    layout();
}

void DitchView::resized()
{
    layout();
}

// Works in a fixed order: stones from the endpoints in use, a depth for each card, then positions,
// since column width depends on the greatest depth.
void DitchView::layout()
{
    const float w = (float) getWidth(), h = (float) getHeight();

    stones.clear();
    // Endpoints named by some gate. Apart from the first stones on either side and EVERY MIDI IN,
    // a stone needs its endpoint in this set, or for a MIDI output a port that is on.
    std::set<juce::String> used;
    for (const auto& g : engine->rigTree.getChildWithName (rig::GATES))
    {
        used.insert (g[rig::src].toString());
        used.insert (g[rig::dst].toString());
    }
    const auto inUse = [&used] (const juce::String& id) { return used.count (id) > 0; };

    std::vector<Stone> left, right;
    left.push_back ({ "in:1", "INPUTS 1-2", {}, true, false, false });
    // Eight input channels make four pairs, in:1 to in:4. With no inputs the count is still 1, and
    // the loop below adds nothing.
    const int pairs = juce::jmax (1, engine->getTotalNumInputChannels() / 2);
    for (int n = 2; n <= pairs; ++n)
        if (const auto id = "in:" + juce::String (n); inUse (id))
            left.push_back ({ id, engine->describe (id), {}, true, false, false });
    left.push_back ({ rig::kAllMidiIn, "EVERY MIDI IN", {}, true, true, false });
    for (const auto& name : engine->hub.inputs())
        if (const auto id = "midiin:" + name; inUse (id))
            left.push_back ({ id, "MIDI IN " + name, {}, true, true, false });

    right.push_back ({ rig::kMain, "MAIN OUT", {}, false, false, true });
    for (int n = 2; n <= 16; ++n)
        if (const auto id = "out:" + juce::String (n); inUse (id))
            right.push_back ({ id, engine->describe (id), {}, false, false, true });
    for (const auto& name : engine->hub.outputs())
        if (const auto id = "midiout:" + name; inUse (id) || engine->portOn ("out", name))
            right.push_back ({ id, "MIDI OUT " + name, {}, false, true, true });

    const float availW = juce::jmax (w - 36.0f, 0.0f), availH = juce::jmax (h - 44.0f, 0.0f);
    const float centreY = availH / 2.0f + 22.0f;

    // Depth: one pass per card bounds it when gates run in a circle. The gates between cards are
    // read once, and the passes end when one moves nothing (every later one would move nothing).
    std::map<juce::String, size_t> slot;
    // Gives distinct uids the dense numbers 0, 1, 2 and so on, which index depthOf directly.
    for (const auto& c : cards)
        slot.emplace (c->uid, slot.size());
    std::vector<std::pair<size_t, size_t>> between;
    for (const auto& g : engine->rigTree.getChildWithName (rig::GATES))
    {
        const auto src = rig::parse (g[rig::src].toString());
        const auto dst = rig::parse (g[rig::dst].toString());
        // Gates that start or end at a stone do not push a card along, so a card fed only by
        // inputs stays at depth 0.
        if (src.kind != rig::End::field || ! dst.onField())
            continue;
        const auto from = slot.find (src.id), to = slot.find (dst.id);
        if (from != slot.end() && to != slot.end())
            between.emplace_back (from->second, to->second);
    }
    // Each card ends one deeper than its deepest source. For A to B to C with the gate B to C read
    // first, pass one gives B 1 and C 1, and pass two lifts C to 2.
    std::vector<int> depthOf (slot.size(), 0);
    bool moved = true;
    for (size_t pass = 0; pass < cards.size() && moved; ++pass)
    {
        moved = false;
        for (const auto& [from, to] : between)
            if (depthOf[from] + 1 > depthOf[to])
            {
                depthOf[to] = depthOf[from] + 1;
                moved = true;
            }
    }
    const auto depth = [&] (const Card& c) { return depthOf[slot.at (c.uid)]; };
    int maxDepth = 0;
    for (const auto d : depthOf)
        maxDepth = juce::jmax (maxDepth, d);

    // The 340 covers both stone columns and a 34 pixel space beside each. With availW 964 and
    // maxDepth 2, a column is 624 / 3 = 208 wide and a card 174.
    const float colW = juce::jmax (availW - 340.0f, 0.0f) / (float) (maxDepth + 1);
    cardWidth = juce::jmin (colW - 34.0f, 176.0f);

    // Stones are 34 high with 14 between them, hence the step of 48. Three take 130, so with
    // centreY at 300 they start at 235, 283 and 331.
    const auto place = [centreY] (std::vector<Stone>& side, float x)
    {
        const float n = (float) side.size();
        const float y0 = centreY - (34.0f * n + 14.0f * (n - 1.0f)) / 2.0f;
        for (size_t i = 0; i < side.size(); ++i)
            side[i].area = { x, y0 + 48.0f * (float) i, 136.0f, 34.0f };
    };
    place (left, 18.0f);
    place (right, availW - 118.0f);
    stones = std::move (left);
    stones.insert (stones.end(), right.begin(), right.end());

    for (int d = 0; d <= maxDepth; ++d)
    {
        std::vector<Card*> column;
        for (const auto& c : cards)
            if (depth (*c) == d)
                column.push_back (c.get());
        // Gates in a circle can leave columns empty: two cards feeding each other end at depths 3
        // and 4.
        if (column.empty())
            continue;

        const float x = (float) column.size();
        // The gap gives way before the cards do. With availH 556, five cards get a gap of 19 and
        // full height; six hit the minimum of 8 and shrink to 86. The inner jmax avoids dividing
        // by zero for a lone card.
        const float gap = juce::jlimit (8.0f, 26.0f, (availH - 96.0f * x) / juce::jmax (x - 1.0f, 1.0f));
        const float cardH = juce::jmin ((availH - (x - 1.0f) * gap) / juce::jmax (x, 1.0f), 96.0f);
        const float centreX = ((float) d + 0.5f) * colW + 188.0f;
        float y = centreY - (x * cardH + (x - 1.0f) * gap) / 2.0f;
        const float width = juce::jmax (cardWidth, 0.0f);
        for (auto* c : column)
        {
            // Rounded only here; y stays a float, so rounding errors do not add up down the
            // column.
            c->setBounds (juce::roundToInt (centreX - width / 2.0f), juce::roundToInt (y), juce::roundToInt (width),
                          juce::roundToInt (cardH));
            y += cardH + gap;
        }
    }
    gatesMoved = true;
    repaint();
}

// A field's change refreshes its own card at once. solo and ret repaint all cards, and a gate's
// new ends or kind ask for a new layout, while its other properties only need the repaint at the
// end.
void DitchView::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree.hasType (rig::FIELD))
    {
        const auto uid = tree[rig::uid].toString();
        for (auto& c : cards)
            if (c->uid == uid)
                c->refresh();
        if (property == rig::solo || property == rig::ret)
            for (auto& c : cards)
                c->repaint();
        if (property == rig::product)
            needsRebuild = true;
    }
    else if ((tree.hasType (rig::GATE) && (property == rig::src || property == rig::dst || property == rig::kind))
             || tree.hasType (rig::PORT))
    {
        needsRebuild = true;
        gatesMoved = true;
    }
    repaint();
}

// Structural changes only set the flag, so a burst of added or removed children costs one rebuild
// at the next tick.
void DitchView::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) { needsRebuild = true; }
void DitchView::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) { needsRebuild = true; }
void DitchView::valueTreeRedirected (juce::ValueTree&) { needsRebuild = true; }

void DitchView::timerCallback()
{
    if (needsRebuild)
        rebuild();
    // Thirty ticks of 33 ms move the phase by 1, so it runs at about one unit per second and
    // stands still while the clock is stopped.
    if (engine->clock.playing.load())
        flowPhase += 1.0f / 30.0f;

    // Only the page on screen takes the peaks; THE MIXER takes them while it shows.
    const bool showing = isShowing();
    for (auto& c : cards)
    {
        auto* node = engine->fieldNode (c->uid);
        // A node can come or go without a change in the tree, so the tick compares and refreshes
        // the card's capabilities itself.
        if (c->live != (node != nullptr))
            c->refresh();
        if (node != nullptr)
        {
            const float peak = showing ? node->peak.exchange (0.0f) : 0.0f;
            // The meter jumps up to a new peak and falls by 14 % a tick: from 1.0 it is at about
            // 0.22 after ten silent ticks.
            c->meter = juce::jmax (c->meter * 0.86f, peak);
            c->cpu = node->cpu.load();
        }
        c->repaint();
    }
    repaint();
}
} // namespace vesk::zanjara::ui
