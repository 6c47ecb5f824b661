#pragma once

#include "engine/Maker.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

namespace vesk::zanjara
{
/** Fills a menu with the installed products, grouped INSTRUMENTS, EFFECTS, MIDI, each under its
    section header. Every product put in is appended to `out`, so item id = baseId + its position
    in `out`. An empty kind filter lists every kind; otherwise only that kind. */
void addProductsToMenu (juce::PopupMenu& menu, const Maker& maker, int baseId,
                        std::vector<ProductInfo>& out, const juce::String& kindFilter);
} // namespace vesk::zanjara
