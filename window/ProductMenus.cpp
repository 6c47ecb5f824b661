/*
 * Lists the Maker's products in a popup menu by scanning the whole list once per group, so the
 * group table sets the order of the sections and the Maker the order within them. A product whose
 * kind is in none of the groups is left out.
 */
#include "ProductMenus.h"
#include "engine/Rig.h"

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

        // The heading waits for the first match, so a group without products leaves no bare
        // header.
        bool headed = false;
        for (const auto& p : products)
        {
            if (p.kind != group.kind)
                continue;
            if (! headed)
                menu.addSectionHeader (group.heading);
            headed = true;
            out.push_back (p);
            // The product is already in `out`, so its index is size - 1: with baseId 100 and two
            // earlier entries it gets 102. `out` is not cleared here, and entries it came with
            // count too.
            menu.addItem (baseId + (int) out.size() - 1, rig::shortName (p.name));
        }
    }
}
} // namespace vesk::zanjara
