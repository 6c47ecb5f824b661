/*
 * Starts a drag on a slider by hand, destroys the slider's owner in mid-drag, and then checks the
 * engine for leftovers: a changed rig, an open batch, or a next edit that joins the interrupted
 * one. The first test walks a table of controls and takes each through two endings, the window
 * closing or a new rig rebuilding the pages. The second does the same to a lone gate editor. In
 * both the engine outlives the interface, so it can still be questioned afterwards.
 */
#include "mixer/ChannelStrip.h"
#include "mixer/MacroRow.h"
#include "mixer/MasterStrip.h"
#include "mixer/MidiGateEditor.h"
#include "mixer/MixerView.h"
#include "mixer/RandomDock.h"
#include "pages/DitchView.h"
#include "pages/RiverView.h"
#include "support/ReadyEngine.h"
#include "window/ZanjaraMain.h"
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::zanjara;

namespace
{
/** A left-button press on the slider and a move up: JUCE's slider now holds a drag under way, which
    it ends from its own destructor. The button is never released: its owner goes first. */
void hold (juce::Slider& slider)
{
    const auto at = slider.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    // The event names the slider as both target and origin and goes straight to its handlers, so
    // no window on a desktop is needed. The press point stays the centre in both calls, which
    // makes the second one a travel of 12 pixels up.
    const auto event = [&] (juce::Point<float> p, bool dragged)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0, 0, 0, 0, &slider,
                                 &slider, now, at, now, 1, dragged);
    };
    slider.mouseDown (event (at, false));
    slider.mouseDrag (event (at.translated (0.0f, -12.0f), true));
}

ProductInfo product (test::TestMaker& maker, const juce::String& name)
{
    ProductInfo p;
    EXPECT_TRUE (maker.find (name, "VST3", p)) << name;
    return p;
}
} // namespace

// SIGTERM, a rig change or a rebuild with the mouse down on a control: the slider's last call
// comes while its owner is half destroyed, and must reach nothing (the sanitizer build and a GCC
// Release build show it); a send's drag gives its raised batch back all the same.
TEST (HeldControls, AControlHeldWhileItsOwnerGoesCallsNothing)
{
    using Page = MainComponent::Page;
    struct Case
    {
        const char* what;
        Page page;
        std::function<juce::Slider& (MainComponent&)> control;
    };
    const Case cases[] = {
        { "a send knob", Page::mixerPage, [] (MainComponent& m) -> juce::Slider& { return *m.mixer->strips[0]->sends[0].knob; } },
        { "a strip's LEVEL", Page::mixerPage, [] (MainComponent& m) -> juce::Slider& { return m.mixer->strips[0]->level; } },
        { "a strip's PAN", Page::mixerPage, [] (MainComponent& m) -> juce::Slider& { return m.mixer->strips[0]->pan; } },
        { "a macro knob", Page::mixerPage, [] (MainComponent& m) -> juce::Slider& { return *m.mixer->macros->cells[2].knob; } },
        { "the MASTER", Page::mixerPage, [] (MainComponent& m) -> juce::Slider& { return m.mixer->master->fader; } },
        { "a LEVEL bar of THE DITCH", Page::ditchPage, [] (MainComponent& m) -> juce::Slider& { return m.ditch->cards[0]->levelSlider; } },
        { "LOOKAHEAD", Page::riverPage, [] (MainComponent& m) -> juce::Slider& { return m.river->lookahead; } },
        { "a LATE", Page::riverPage, [] (MainComponent& m) -> juce::Slider& { return *m.river->outs[0]->late; } },
        { "the RANDOM AMOUNT", Page::ditchPage, [] (MainComponent& m) -> juce::Slider&
          {
              // The dock is null until it is toggled, so it is opened here, after the pages are
              // rebuilt and just before the press.
              if (m.randomDock == nullptr)
                  m.toggleRandom();
              return m.randomDock->amount;
          } },
    };

    for (const bool windowGoes : { true, false })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (windowGoes ? ", the window closing" : ", a new rig"));
            test::ReadyEngine ready ({}, { "SYNTH" });
            auto& engine = ready.engine;
            engine.addField (product (ready.maker, "VESK BELL"));
            const auto gain = engine.addField (product (ready.maker, "VESK GAIN"));
            engine.field (gain).setProperty (rig::ret, true, nullptr);
            engine.sync();

            auto main = std::make_unique<MainComponent> (engine, MainComponent::Hooks());
            main->setSize (1180, 720);
            main->showPage (c.page);
            main->rebuildPages();
            // The control is looked up only now, since rebuilding the pages can replace sliders
            // and leave an earlier reference dangling.
            hold (c.control (*main));
            // Taken after the press, so the drag's own edit is already in it and the comparison
            // sees only what destruction writes.
            const auto held = engine.rigTree.toXmlString();

            if (windowGoes)
            {
                main.reset();
                EXPECT_EQ (engine.rigTree.toXmlString(), held) << "a control going wrote the rig";
            }
            else
            {
                // The rig is swapped while the drag is still on, and the rebuild then takes the
                // old controls away. The earlier XML is not compared here, as the tree itself is
                // new.
                engine.loadRigTree (rig::empty ("NEW RIG"), "NEW RIG");
                main->rebuildPages();
                main.reset();
            }
            EXPECT_EQ (engine.batchDepth, 0);
            // With a batch still open this edit would be folded into it instead of standing alone.
            engine.setTempo (99.0, true);
            EXPECT_EQ (test::lastLabel (engine.undoManager), "TEMPO") << "the edit after it is a step of its own";
        }
}

TEST (HeldControls, AShapeRowHeldWhileItsEditorGoesGivesTheBatchBack)
{
    test::ReadyEngine ready ({ "KEYS" });
    auto& engine = ready.engine;
    const auto bell = engine.addField (product (ready.maker, "VESK BELL"));
    const auto midi = engine.addGate (rig::kMidi, "midiin:KEYS", "field:" + bell);
    auto editor = std::make_unique<ui::MidiGateEditor> (engine, midi, [] (const juce::String&) {});

    hold (*editor->rows[4].slider);
    // Proves that the drag did open a batch; without this the zero below could pass with nothing
    // ever raised.
    EXPECT_EQ (engine.batchDepth, 1);
    editor.reset();
    EXPECT_EQ (engine.batchDepth, 0);
}
