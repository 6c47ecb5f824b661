#pragma once

#include "engine/FieldNode.h"
#include "pages/DitchView.h"
#include "support/Gui.h"
#include "support/ReadyEngine.h"
#include <gtest/gtest.h>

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
    }

    void TearDown() override { page.reset(); }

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

    juce::String lastStep() const { return lastLabel (engine.undoManager); }
    int steps() const { return entries (engine.undoManager); }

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
