#include "MixerView.h"
#include "ChannelStrip.h"
#include "MacroRow.h"
#include "MasterStrip.h"
#include "Meters.h"
#include "engine/RigEdits.h"
#include "engine/FieldNode.h"
#include "engine/Master.h"
#include "look/LookAndFeel.h"
#include "window/ProductMenus.h"

namespace vesk::zanjara::ui
{
MixerView::MixerView (Engine& e, std::function<void (const juce::String&)> status,
                      std::function<void (const juce::String&)> openProduct)
    : engine (e), say (std::move (status)), openWindow (std::move (openProduct))
{
    viewport.setName ({});
    addAndMakeVisible (viewport);
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (false, true, false, false);
    viewport.setScrollBarThickness (kScrollBar);

    addReturn.setButtonText ("+ RETURN");
    addReturn.setTooltip ("+ RETURN: add an effect (NIMRA, QUEBRIL, SOLVIRA ...) as a shared return every strip can send to");
    addReturn.onClick = [this] { showReturnMenu(); };
    addAndMakeVisible (addReturn);

    master = std::make_unique<MasterStrip> (*this);
    macros = std::make_unique<MacroRow> (*this);
    addAndMakeVisible (*macros);
    addAndMakeVisible (*master);

    engine.rigTree.addListener (this);
    rebuild();
    startTimer (33);
}

MixerView::~MixerView()
{
    engine.rigTree.removeListener (this);
    stopTimer();
    // Taken off from the last: a strip that leaves by itself first finds its place among all the others.
    content.removeAllChildren();
}

void MixerView::rebuild()
{
    dirty = false;
    content.removeAllChildren();
    while (! strips.empty())
        strips.pop_back();

    juce::StringArray plain, rets;
    for (const auto& f : engine.rigTree.getChildWithName (rig::FIELDS))
    {
        if (! f.hasType (rig::FIELD) || f[rig::kind].toString() == rig::kMidiTool)
            continue;
        ((bool) f.getProperty (rig::ret, false) ? rets : plain).add (f[rig::uid].toString());
    }
    plain.addArray (rets);

    const auto returns = engine.returns();
    for (const auto& uid : plain)
    {
        auto strip = std::make_unique<Strip> (*this, uid);
        for (const auto& r : returns)
            if (r != uid && strip->sends.size() < 4 && ! engine.wouldLoop ("field:" + uid, "field:" + r))
                strip->addSend (r);
        strip->refresh();
        content.addAndMakeVisible (*strip);
        strips.push_back (std::move (strip));
    }

    resized();
    repaint();
}

void MixerView::resized()
{
    auto area = getLocalBounds();
    auto header = area.removeFromTop (kHeader);
    addReturn.setBounds (header.removeFromLeft (110).withSizeKeepingCentre (110, 24));
    header.removeFromLeft (14);
    macros->setBounds (header.reduced (0, 4));

    master->setBounds (area.removeFromRight (kMasterWidth));
    area.removeFromRight (kMasterGap);
    viewport.setBounds (area);

    const int body = area.getHeight();
    // Each strip's x in the row; the returns begin after a gap of their own.
    std::vector<int> xs;
    int x = 0;
    bool returnsBegun = false;
    for (auto& s : strips)
    {
        if (s->ret && ! returnsBegun)
        {
            x += kReturnGap;
            returnsBegun = true;
        }
        xs.push_back (x);
        x += kStripStep;
    }
    const int width = juce::jmax (x, viewport.getWidth());

    // The scroll bar shows only when the strips are wider than the viewport; the strips are as high
    // as what it leaves, so none is cut off at the bottom.
    content.setSize (width, juce::jmax (0, body - kScrollBar));
    const bool bar = viewport.getHorizontalScrollBar().isVisible();
    const int h = juce::jmax (0, body - (bar ? kScrollBar : 0));
    content.setSize (width, h);

    for (size_t i = 0; i < strips.size(); ++i)
        strips[i]->setBounds (xs[i], 0, kStripWidth, h);
}

void MixerView::paint (juce::Graphics& g)
{
    const auto& p = currentPalette();
    g.setColour (p.p2);
    g.fillRect (0, 63, getWidth(), 1);
    if (strips.empty())
    {
        g.setFont (LookAndFeel::heading (13.0f));
        g.drawText ("NOTHING ON THE RIG YET.  + ADD A VESK PRODUCT", viewport.getBounds(), juce::Justification::centred, true);
    }
}

bool MixerView::stripHeld() const
{
    for (const auto& s : strips)
        if (s->held())
            return true;
    return false;
}

void MixerView::timerCallback()
{
    // A rebuild waits for the mouse to let go: a send that digs its gate keeps its knob and its step.
    if (dirty && ! stripHeld())
        rebuild();

    macros->refresh();

    const bool showing = isShowing();
    for (auto& s : strips)
    {
        auto* node = engine.fieldNode (s->uid);
        // A product made or gone since (a sync, no rig change) changes how the strip looks.
        if ((node != nullptr) != s->here)
        {
            s->here = node != nullptr;
            s->repaint();
        }
        if (node == nullptr)
            continue;
        const float peak = showing ? node->peak.exchange (0.0f) : 0.0f;
        const float before = s->meter;
        s->meter = juce::jmax (s->meter * kMeterDecay, peak);
        // A meter that would draw the same (a steady or a silent strip) costs no paint.
        if (! meterMoved (before, s->meter, s->meterArea.getHeight()))
            continue;
        const auto area = s->meterArea.toNearestInt().expanded (2).getIntersection (s->getLocalBounds());
        if (! area.isEmpty())
            s->repaint (area);
    }

    if (auto node = engine.graph.getNodeForId (engine.masterNode))
        if (auto* m = dynamic_cast<Master*> (node->getProcessor()))
        {
            const float left = master->meterLeft, right = master->meterRight, h = master->meterArea.getHeight();
            master->meterLeft = juce::jmax (left * kMeterDecay, m->peakLeft.exchange (0.0f));
            master->meterRight = juce::jmax (right * kMeterDecay, m->peakRight.exchange (0.0f));
            if (meterMoved (left, master->meterLeft, h) || meterMoved (right, master->meterRight, h))
                master->repaint();
        }
}

void MixerView::refreshFieldOf (const juce::String& uid)
{
    for (auto& s : strips)
        if (s->uid == uid)
            s->refreshField();
}

void MixerView::refreshSendOf (const juce::ValueTree& gate)
{
    const auto src = gate[rig::src].toString();
    for (auto& s : strips)
    {
        if (s->end != src)
            continue;
        if (auto* send = s->sendOf (gate))
            s->refreshSend (*send);
        else
            // A gate the strip has not found yet (dug since the rebuild, or undone back).
            for (auto& send : s->sends)
                if (send.retEnd == gate[rig::dst].toString())
                    s->refreshSend (send);
    }
}

void MixerView::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if ((tree.hasType (rig::FIELD) && property == rig::ret) || (tree.hasType (rig::GATE) && (property == rig::src || property == rig::dst)))
    {
        dirty = true;
        return;
    }
    // A strip shows its FIELD and the gates that leave it, the master the RIG's level: only what a
    // change touches is refreshed, so a scene crossing a big rig costs one control per value it moves.
    if (tree.hasType (rig::FIELD))
        refreshFieldOf (tree[rig::uid].toString());
    else if (tree.hasType (rig::GATE))
        refreshSendOf (tree);
    else if (tree.hasType (rig::RIG) && property == rig::masterLevel)
        master->refresh();
}

void MixerView::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) { dirty = true; }

void MixerView::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) { dirty = true; }

void MixerView::valueTreeRedirected (juce::ValueTree&) { dirty = true; }

juce::PopupMenu MixerView::returnMenu (std::vector<ProductInfo>& list) const
{
    juce::PopupMenu menu;
    list.clear();
    addProductsToMenu (menu, engine.maker, 1, list, rig::kEffect);
    return menu;
}

void MixerView::showReturnMenu()
{
    static std::vector<ProductInfo> list;
    juce::Component::SafePointer<MixerView> self (this);
    returnMenu (list).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addReturn),
                                     [self] (int chosen)
                                     {
                                         if (self != nullptr)
                                             self->returnChosen (chosen, list);
                                     });
}

void MixerView::returnChosen (int chosen, const std::vector<ProductInfo>& list)
{
    if (chosen < 1 || chosen > (int) list.size())
        return;
    const auto product = list[(size_t) chosen - 1];
    const auto name = rig::shortName (product.name);

    {
        const Batch batch (engine, "ADD " + name + " (A RETURN)");
        const auto uid = engine.addField (product);
        if (auto f = engine.field (uid); f.isValid())
            f.setProperty (rig::ret, true, &engine.undoManager);
    }

    if (say)
        say ("RETURN  |  " + name + "  |  TURN ITS KNOB UP ON ANY STRIP");
}
} // namespace vesk::zanjara::ui
