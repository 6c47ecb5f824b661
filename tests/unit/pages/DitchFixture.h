#pragma once

#include "engine/FieldNode.h"
#include "pages/DitchView.h"
#include "support/Gui.h"
#include "support/ReadyEngine.h"
#include <gtest/gtest.h>
#include <functional>

namespace vesk::test
{
using zanjara::Engine;
using zanjara::ui::DitchView;
namespace rig = zanjara::rig;

/** Lines as one text, so a failure prints them. */
inline juce::String joined (const juce::StringArray& lines) { return lines.joinIntoString ("\n"); }

/** A menu as lines: "# header", "id text" (" (off)" when disabled), "---", "> submenu" with its
    items indented by two blanks. */
inline juce::StringArray menuLines (const juce::PopupMenu& menu, const juce::String& indent = {})
{
    juce::StringArray out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
            out.add (indent + "# " + item.text);
        else if (item.isSeparator)
            out.add (indent + "---");
        else if (item.subMenu != nullptr)
        {
            out.add (indent + "> " + item.text);
            out.addArray (menuLines (*item.subMenu, indent + "  "));
        }
        else
            out.add (indent + juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (off)"));
    }
    return out;
}

/** A double click in JUCE's own order: the second release comes before the double-click. */
inline void doubleClickAsJuce (juce::Component& target, juce::Point<float> at)
{
    const auto now = juce::Time::getCurrentTime();
    const auto event = [&] (int clicks, juce::ModifierKeys mods)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0, 0, 0, 0, &target,
                                 &target, now, at, now, clicks, false);
    };
    const juce::ModifierKeys held (juce::ModifierKeys::leftButtonModifier);
    target.mouseDown (event (1, held));
    target.mouseUp (event (1, held));
    target.mouseDown (event (2, held));
    target.mouseUp (event (2, held));
    target.mouseDoubleClick (event (2, {}));
}

/** A point a fraction along a gate's curve, as the page draws it from the ends it gives. */
inline juce::Point<float> alongGate (const DitchView& page, const juce::ValueTree& gate, float fraction)
{
    juce::Point<float> a, b;
    EXPECT_TRUE (page.endPoint (gate[rig::src].toString(), true, gate[rig::kind].toString(), a));
    EXPECT_TRUE (page.endPoint (gate[rig::dst].toString(), false, gate[rig::kind].toString(), b));
    const float d = juce::jmax (std::abs (b.x - a.x) * 0.45f, 40.0f);
    juce::Path curve;
    curve.startNewSubPath (a);
    curve.cubicTo (a.x + d, a.y, b.x - d, b.y, b.x, b.y);
    return curve.getPointAlongPath (curve.getLength() * fraction);
}

/** BELL into GAIN into the main out: BELL's send to GAIN wide open, BELL's own gate to the main
    out taken away. */
struct BellIntoGain
{
    juce::String bell, gain, send, toMain;
};

inline BellIntoGain bellIntoGain (Engine& engine, const std::function<juce::String (const juce::String&)>& add)
{
    BellIntoGain r;
    r.bell = add ("VESK BELL");
    r.gain = add ("VESK GAIN");
    r.send = engine.addGate (rig::kAudio, "field:" + r.bell, "field:" + r.gain);
    engine.removeGate (engine.findGate (rig::kAudio, "field:" + r.bell, rig::kMain)[rig::uid].toString());
    engine.setGateAmount (r.send, 1.0f, true);
    r.toMain = engine.findGate (rig::kAudio, "field:" + r.gain, rig::kMain)[rig::uid].toString();
    return r;
}

/** THE DITCH on a prepared engine over the test products, at the size the window gives it. */
class Ditch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Sliders and cursors reach the display when there is one: its harmless errors must not end the run.
        windowsCanOpen();
        page = std::make_unique<DitchView> (
            engine, [this] (const juce::String& text) { said.add (text); },
            [this] (const juce::String& uid) { opened.add (uid); });
        page->setBounds (0, 0, 1144, 608);
        engine.onStatus = [this] (const juce::String& text) { said.add (text); };
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        page.reset();
        engine.onStatus = nullptr;
    }

    ProductInfo product (const juce::String& name)
    {
        ProductInfo p;
        EXPECT_TRUE (maker.find (name, "VST3", p)) << name;
        return p;
    }

    /** Adds a product as + ADD does, and brings graph and page in step. */
    juce::String add (const juce::String& name)
    {
        const auto uid = engine.addField (product (name));
        settle();
        return uid;
    }

    /** The graph rebuilt and one tick of the page. */
    void settle()
    {
        engine.sync();
        page->timerCallback();
    }

    DitchView::Card& card (const juce::String& uid)
    {
        for (auto& c : page->cards)
            if (c->uid == uid)
                return *c;
        ADD_FAILURE() << "no card " << uid;
        return *page->cards.front();
    }

    /** A point on a gate's curve at a fraction of its way, as the page draws it; paints the page
        first, so the page's hit outlines are those of that picture. */
    juce::Point<float> onGate (const juce::String& uid, float fraction = 0.25f)
    {
        snapshot (*page);
        return alongGate (*page, engine.gate (uid), fraction);
    }

    /** The audio spout of a card, on the page. */
    juce::Point<float> spout (const juce::String& uid)
    {
        const auto b = card (uid).getBounds().toFloat();
        return { b.getRight(), b.getY() + 38.0f };
    }

    juce::Point<float> centre (const juce::String& uid) { return card (uid).getBounds().getCentre().toFloat(); }

    juce::String lastStep() const { return lastLabel (engine.undoManager); }
    int steps() const { return entries (engine.undoManager); }

    juce::String lastSaid() const { return said.isEmpty() ? juce::String() : said.strings.getLast(); }

    juce::ValueTree gates() const { return engine.rigTree.getChildWithName (rig::GATES); }
    juce::ValueTree fields() const { return engine.rigTree.getChildWithName (rig::FIELDS); }

    ReadyEngine ready { { "KEYS" }, { "SYNTH" } };
    TestMaker& maker = ready.maker;
    TestPortHub& hub = ready.hub;
    Engine& engine = ready.engine;
    juce::StringArray said, opened;
    std::unique_ptr<DitchView> page;
};
} // namespace vesk::test
