#include "ProductMenus.h"
#include "ZanjaraMain.h"
#include "engine/Rig.h"
#include "mixer/HardwareDialog.h"
#include "mixer/MixerView.h"
#include "pages/DitchView.h"
#include "pages/GatesView.h"
#include "pages/RiverView.h"

namespace vesk::zanjara
{
void addProductsToMenu (juce::PopupMenu& menu, const Maker& maker, int baseId,
                        std::vector<ProductInfo>& out, const juce::String& kindFilter)
{
    struct Group
    {
        const juce::String& kind;
        const char* heading;
    };
    const Group groups[] = { { rig::kInstrument, "INSTRUMENTS" }, { rig::kEffect, "EFFECTS" }, { rig::kMidiTool, "MIDI" } };

    const auto products = maker.products();
    for (const auto& group : groups)
    {
        if (kindFilter.isNotEmpty() && kindFilter != group.kind)
            continue;

        bool headed = false;
        for (const auto& p : products)
        {
            if (p.kind != group.kind)
                continue;
            if (! headed)
                menu.addSectionHeader (group.heading);
            headed = true;
            out.push_back (p);
            menu.addItem (baseId + (int) out.size() - 1, rig::shortName (p.name));
        }
    }
}

namespace
{
enum AddItem
{
    kNoProducts = -1,
    kLookAgain = -2,
    kNewBox = 9000
};
} // namespace

juce::PopupMenu addMenu (const Maker& maker, std::vector<ProductInfo>& list)
{
    juce::PopupMenu menu;
    list.clear();
    addProductsToMenu (menu, maker, 1, list, {});
    if (list.empty())
    {
        menu.addItem (kNoProducts, "NO VESK PRODUCTS FOUND ON THIS COMPUTER", false);
        menu.addItem (kLookAgain, "LOOK AGAIN");
    }
    menu.addSeparator();
    menu.addItem (kNewBox, "+ HARDWARE  (A BOX ON YOUR DESK)...");
    return menu;
}

void addMenuChosen (MainComponent& window, int id, const std::vector<ProductInfo>& list)
{
    if (id == kLookAgain)
    {
        if (! window.hooks.rescan)
            return;
        window.hooks.rescan();
        window.ditch->rebuild();
        window.gates->rebuild();
        window.river->rebuild();
        window.mixer->rebuild();
        window.refreshHeader();
    }
    else if (id == kNewBox)
    {
        ui::showHardwareDialog (window.engine, {},
                                [w = juce::Component::SafePointer<MainComponent> (&window)] (const juce::String& text)
                                {
                                    if (w != nullptr)
                                        w->say (text);
                                });
        window.showPage (MainComponent::ditchPage);
    }
    else if (id >= 1 && id <= (int) list.size())
    {
        const auto& product = list[(size_t) id - 1];
        window.engine.addField (product);
        window.say ("ADDED  |  " + rig::shortName (product.name)
                    + (product.kind == rig::kMidiTool ? "  |  DRAG FROM ITS GOLD SPOUT TO AN INSTRUMENT"
                                                      : "  |  IT RUNS TO THE MAIN OUT; DIG FROM ITS SPOUT"));
        window.showPage (MainComponent::ditchPage);
    }
}

void MainComponent::showAddMenu()
{
    std::vector<ProductInfo> list;
    auto menu = addMenu (engine.maker, list);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addButton),
                        [w = juce::Component::SafePointer<MainComponent> (this), list] (int id)
                        {
                            if (w != nullptr)
                                addMenuChosen (*w, id, list);
                        });
}
} // namespace vesk::zanjara
