/*
 * Checks how addProductsToMenu turns a maker's product list into a menu. It adds sections in the
 * order instruments, effects, MIDI, and puts the products it lists into the out list in the same
 * order, so an item's id minus the base id is its place in that list. A kind filter cuts the menu
 * down to one section.
 */
#include "support/TestDoubles.h"
#include "window/ProductMenus.h"
#include <gtest/gtest.h>

using namespace vesk::zanjara;
using vesk::test::TestMaker;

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

    // THREE stands between ONE and TWO in the maker's list but comes last here, so id 3 means
    // out[2], not the maker's third product.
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

    // The first item takes the base id itself, and the filtered-out instruments use up neither ids
    // nor places: 1000 is out[0].
    EXPECT_EQ (lines (menu), juce::StringArray ({ "# EFFECTS", "1000 THREE" }));
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0].name, "VESK THREE");
}

TEST (ProductMenu, LabelsCutOnlyAnExactVeskPrefixAndOtherKindsAreLeftOut)
{
    TestMaker maker;
    // VESKA has no space after VESK and "vesk low" is in small letters, so both keep their whole
    // names.
    maker.list = { TestMaker::info ("VESKA", "MIDI"), TestMaker::info ("OTHER SYNTH", "INSTRUMENT"),
                   TestMaker::info ("vesk low", "EFFECT") };
    auto odd = TestMaker::info ("VESK STRANGE", "EFFECT");
    // UTILITY belongs to none of the three sections, so of four products only three are listed and
    // end up in out.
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
    // Without products there are no section headers either.
    EXPECT_EQ (none.getNumItems(), 0);
    EXPECT_TRUE (nothing.empty());
}
