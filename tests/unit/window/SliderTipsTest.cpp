#include "engine/ZanjaraFactory.h"
#include "unit/pages/PageTesting.h"
#include "window/ZanjaraMain.h"
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::zanjara;

// A tooltip shows for the component the mouse finds, and a slider's text box covers its bar: what
// a slider says must be what the mouse finds over it, on every page and dock of the window.
TEST (SliderTips, EverySliderSaysItsTooltipWhereTheMouseFindsIt)
{
    test::ReadyEngine ready ({ "KEYS" }, { "SYNTH" });
    auto& engine = ready.engine;
    ready.maker.list = { test::TestMaker::info ("VESK TORVEL", "INSTRUMENT"), test::TestMaker::info ("VESK NIMRA", "EFFECT") };
    for (const auto& r : factory::rigs())
        if (r.name == "AGUA PRIMERA")   // a strip sending to a return: every kind of slider the mixer has
            engine.loadRigTree (r.build (ready.maker), "RIG " + r.name);

    for (const bool skinChanged : { false, true })
    {
        SCOPED_TRACE (skinChanged ? "after a skin change" : "as built");
        test::SkinFor skin (skinChanged ? VESK : ZANJARA);
        MainComponent main (engine, {});
        if (skinChanged)
            main.sendLookAndFeelChange();
        main.toggleRandom();

        juce::StringArray checked;
        for (auto* slider : test::childrenOfType<juce::Slider> (main))
        {
            const auto tip = slider->getTooltip();
            if (tip.isEmpty() || ! slider->isVisible() || slider->getLocalBounds().isEmpty())
                continue;
            auto* under = dynamic_cast<juce::TooltipClient*> (
                test::componentAt (*slider, slider->getLocalBounds().getCentre().toFloat()));
            EXPECT_EQ (under != nullptr ? under->getTooltip() : juce::String(), tip);
            checked.addIfNotAlreadyThere (tip.upToFirstOccurrenceOf (" ", false, false).trimCharactersAtEnd (":"));
        }
        checked.sort (false);
        EXPECT_EQ (checked.joinIntoString (", "), "AMOUNT, LATE, LEVEL, LINE, MACRO, MASTER, PAN, SEND");
    }
}
