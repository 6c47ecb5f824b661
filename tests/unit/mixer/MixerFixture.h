#pragma once

#include "engine/Engine.h"
#include "engine/FieldNode.h"
#include "look/LookAndFeel.h"
#include "mixer/ChannelStrip.h"
#include "mixer/MacroRow.h"
#include "mixer/MasterStrip.h"
#include "mixer/MixerView.h"
#include "support/TestDoubles.h"
#include <gtest/gtest.h>

namespace vesk::test
{
using zanjara::Engine;
namespace rig = zanjara::rig;
using zanjara::ui::MixerView;

inline juce::StringArray texts (std::initializer_list<juce::String> items)
{
    juce::StringArray a;
    for (const auto& i : items)
        a.add (i);
    return a;
}

/** THE MIXER on an engine over the test products, at its size in the window (1128 by 592). */
struct MixerPage : ::testing::Test
{
    MixerPage()
    {
        engine.prepareFor (48000.0);
        engine.onStatus = [this] (const juce::String& t) { said.add (t); };
    }

    void TearDown() override { zanjara::currentSkin() = zanjara::ZANJARA; }

    /** Adds a product as the + ADD menu would (its gate to the main out included), without an undo step left. */
    juce::String add (const juce::String& product, bool asReturn = false)
    {
        ProductInfo info;
        maker.find (product, "VST3", info);
        const auto uid = engine.addField (info);
        if (asReturn)
            engine.field (uid).setProperty (rig::ret, true, nullptr);
        engine.undoManager.clearUndoHistory();
        return uid;
    }

    /** The page as the window makes it, after the rig it shows was written. */
    MixerView& page()
    {
        if (view == nullptr)
        {
            engine.sync();
            view = std::make_unique<MixerView> (engine, [this] (const juce::String& t) { said.add (t); },
                                                [this] (const juce::String& uid) { opened.add (uid); });
            view->setBounds (0, 0, 1128, 592);
        }
        return *view;
    }

    /** One tick of the page's timer (after the engine's graph caught up with the rig). */
    void tick()
    {
        engine.sync();
        page().timerCallback();
    }

    MixerView::Strip& strip (int i) { return *page().strips.at ((size_t) i); }

    juce::StringArray undoLabels() const
    {
        juce::StringArray labels;
        for (const auto& d : engine.undoManager.getUndoDescriptions())
            labels.add (d.upToFirstOccurrenceOf ("\x1f", false, false));
        return labels;
    }

    TestMaker maker;
    TestPortHub hub;
    Engine engine { maker, hub };
    zanjara::LookAndFeel look;
    std::unique_ptr<MixerView> view;
    juce::StringArray said, opened;
};
} // namespace vesk::test
