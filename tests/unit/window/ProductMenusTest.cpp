#include "pages/DitchView.h"
#include "support/Gui.h"
#include "support/ReadyEngine.h"
#include "window/ProductMenus.h"
#include "window/ZanjaraMain.h"
#include <gtest/gtest.h>

using namespace vesk::zanjara;
using vesk::test::TestMaker;
namespace test = vesk::test;

namespace
{
// The menu as lines: "# header", "id text" (with " (off)" when disabled), "---".
juce::StringArray lines (const juce::PopupMenu& menu)
{
    juce::StringArray out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
            out.add ("# " + item.text);
        else if (item.isSeparator)
            out.add ("---");
        else
            out.add (juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (off)"));
    }
    return out;
}

TestMaker threeProducts()
{
    TestMaker maker;
    maker.list = { TestMaker::info ("VESK ONE", "INSTRUMENT"), TestMaker::info ("VESK THREE", "EFFECT"),
                   TestMaker::info ("VESK TWO", "INSTRUMENT") };
    return maker;
}
} // namespace

TEST (ProductMenu, GroupsByKindInFixedOrderWithIdsFromTheOutList)
{
    auto maker = threeProducts();
    juce::PopupMenu menu;
    std::vector<ProductInfo> out;
    addProductsToMenu (menu, maker, 1, out, {});

    EXPECT_EQ (lines (menu), juce::StringArray ({ "# INSTRUMENTS", "1 ONE", "2 TWO", "# EFFECTS", "3 THREE" }));
    ASSERT_EQ (out.size(), 3u);
    EXPECT_EQ (out[0].name, "VESK ONE");
    EXPECT_EQ (out[1].name, "VESK TWO");
    EXPECT_EQ (out[2].name, "VESK THREE");
}

TEST (ProductMenu, KindFilterAndBaseId)
{
    auto maker = threeProducts();
    juce::PopupMenu menu;
    std::vector<ProductInfo> out;
    addProductsToMenu (menu, maker, 1000, out, rig::kEffect);

    EXPECT_EQ (lines (menu), juce::StringArray ({ "# EFFECTS", "1000 THREE" }));
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0].name, "VESK THREE");
}

TEST (ProductMenu, LabelsCutOnlyAnExactVeskPrefixAndOtherKindsAreLeftOut)
{
    TestMaker maker;
    maker.list = { TestMaker::info ("VESKA", "MIDI"), TestMaker::info ("OTHER SYNTH", "INSTRUMENT"),
                   TestMaker::info ("vesk low", "EFFECT") };
    auto odd = TestMaker::info ("VESK STRANGE", "EFFECT");
    odd.kind = "UTILITY";
    maker.list.push_back (odd);

    juce::PopupMenu menu;
    std::vector<ProductInfo> out;
    addProductsToMenu (menu, maker, 1, out, {});
    EXPECT_EQ (lines (menu), juce::StringArray ({ "# INSTRUMENTS", "1 OTHER SYNTH", "# EFFECTS", "2 vesk low", "# MIDI", "3 VESKA" }));
    EXPECT_EQ (out.size(), 3u);

    juce::PopupMenu none;
    std::vector<ProductInfo> nothing;
    TestMaker empty;
    empty.list.clear();
    addProductsToMenu (none, empty, 1, nothing, {});
    EXPECT_EQ (none.getNumItems(), 0);
    EXPECT_TRUE (nothing.empty());
}

namespace
{
class AddMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ready.maker.list = threeProducts().list;
        ready.maker.list.push_back (TestMaker::info ("VESK SHIFTER", "MIDI"));
        MainComponent::Hooks hooks;
        hooks.rescan = [this] { ++rescans; };
        main = std::make_unique<MainComponent> (engine, std::move (hooks));
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        main.reset();
    }

    test::ReadyEngine ready;
    Engine& engine = ready.engine;
    std::unique_ptr<MainComponent> main;
    int rescans = 0;
    std::vector<ProductInfo> list;
};
} // namespace

TEST_F (AddMenu, ProductsThenHardwareAndLookAgainOnlyWhenNoneWasFound)
{
    EXPECT_EQ (lines (addMenu (engine.maker, list)).joinIntoString ("\n"),
               juce::StringArray ({ "# INSTRUMENTS", "1 ONE", "2 TWO", "# EFFECTS", "3 THREE", "# MIDI", "4 SHIFTER", "---",
                                    "9000 + HARDWARE  (A BOX ON YOUR DESK)..." })
                   .joinIntoString ("\n"));

    ready.maker.list.clear();
    EXPECT_EQ (lines (addMenu (engine.maker, list)).joinIntoString ("\n"),
               juce::StringArray ({ "-1 NO VESK PRODUCTS FOUND ON THIS COMPUTER (off)", "-2 LOOK AGAIN", "---",
                                    "9000 + HARDWARE  (A BOX ON YOUR DESK)..." })
                   .joinIntoString ("\n"));
}

TEST_F (AddMenu, AProductAddedShowsTheDitchWithItsHint)
{
    addMenu (engine.maker, list);
    main->showPage (MainComponent::mixerPage);
    addMenuChosen (*main, 3, list);
    EXPECT_EQ (test::lastLabel (engine.undoManager), "ADD THREE");
    EXPECT_EQ (main->status, "ADDED  |  THREE  |  IT RUNS TO THE MAIN OUT; DIG FROM ITS SPOUT");
    EXPECT_EQ (main->page, MainComponent::ditchPage);
    EXPECT_TRUE (main->ditch->isVisible());

    addMenuChosen (*main, 4, list);
    EXPECT_EQ (main->status, "ADDED  |  SHIFTER  |  DRAG FROM ITS GOLD SPOUT TO AN INSTRUMENT");

    const int before = test::entries (engine.undoManager);
    for (int id : { 0, -1, 5, 8999 })
        addMenuChosen (*main, id, list);
    EXPECT_EQ (test::entries (engine.undoManager), before);
}

TEST_F (AddMenu, LookAgainRescansAndRebuildsThePagesAtOnce)
{
    ready.maker.list.clear();
    addMenu (engine.maker, list);
    // What the rescan finds is a rig change the pages show without waiting for a tick.
    main->hooks.rescan = [this]
    {
        ++rescans;
        engine.addField (TestMaker::info ("VESK ONE", "INSTRUMENT"));
    };
    addMenuChosen (*main, -2, list);
    EXPECT_EQ (rescans, 1);
    EXPECT_EQ (main->ditch->cards.size(), 1u);
    EXPECT_TRUE (main->status.isEmpty()) << "nothing is said";

    main->hooks.rescan = nullptr;
    addMenuChosen (*main, -2, list);
    EXPECT_EQ (rescans, 1);
}

TEST_F (AddMenu, TheKeyOpensTheMenuAndHardwareOpensTheDialogOnTheDitch)
{
    VESK_NEEDS_DISPLAY();
    main->addToDesktop (0);
    main->setVisible (true);
    test::click (main->content, main->addButton.getBounds().getCentre().toFloat());
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());

    main->showPage (MainComponent::gatesPage);
    addMenuChosen (*main, 9000, list);
    auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "A BOX ON YOUR DESK");
    EXPECT_EQ (main->page, MainComponent::ditchPage);
    main->removeFromDesktop();
}
