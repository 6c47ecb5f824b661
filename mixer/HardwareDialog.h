#pragma once

#include "engine/Engine.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace vesk::zanjara::ui
{
/** Adds a HARDWARE box (empty or unknown uid) or edits the box of that uid, in one undo step.
    Returns at once: the dialog is modal and acts in its callback. `say` may be empty. */
void showHardwareDialog (Engine& engine, const juce::String& uid, std::function<void (const juce::String&)> say);
} // namespace vesk::zanjara::ui
