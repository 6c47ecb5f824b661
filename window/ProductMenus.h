#pragma once

#include "engine/Maker.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

namespace vesk::zanjara
{
class MainComponent;

/** Fills a menu with the installed products, grouped INSTRUMENTS, EFFECTS, MIDI, each under its
    section header. Every product put in is appended to `out`, so item id = baseId + its position
    in `out`. An empty kind filter lists every kind; otherwise only that kind. */
void addProductsToMenu (juce::PopupMenu& menu, const Maker& maker, int baseId,
                        std::vector<ProductInfo>& out, const juce::String& kindFilter);

/** The + ADD menu: every product by kind (LOOK AGAIN when none was found), then + HARDWARE.
    The products listed come back in `list` for the choice to index. */
juce::PopupMenu addMenu (const Maker& maker, std::vector<ProductInfo>& list);

/** Acts on a choice of the + ADD menu; 0 and ids it did not offer do nothing. */
void addMenuChosen (MainComponent& window, int id, const std::vector<ProductInfo>& list);
} // namespace vesk::zanjara
