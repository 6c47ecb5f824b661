#pragma once

#include "engine/Engine.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace vesk::zanjara
{
/** Opens the right-click menu of one GATE at the mouse; returns at once. */
void showGateMenu (Engine& engine, const juce::String& gateUid, std::function<void (const juce::String&)> say);

namespace ui
{
void showGateMenuImpl (Engine& engine, const juce::String& gateUid, std::function<void (const juce::String&)> say);

/** The menu of the gate as the rig holds it now. */
juce::PopupMenu buildGateMenu (Engine& engine, const juce::String& gateUid);

/** Acts on a picked item id; 0 and ids the menu never offers do nothing. */
void gateMenuPicked (Engine& engine, const juce::String& gateUid, int id,
                     const std::function<void (const juce::String&)>& say);
} // namespace ui
} // namespace vesk::zanjara
