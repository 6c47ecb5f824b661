#pragma once

#include "engine/Engine.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace vesk::zanjara
{
/** The MIDI learn menu of a control target: learn, forget the binding, cancel a waiting learn.
    Shown asynchronously at the component; status may be empty. */
void showLearnMenu (Engine& engine, const juce::String& target, juce::Component* anchor,
                    std::function<void (const juce::String&)> status);

/** The menu as showLearnMenu builds it (item 1 learn, 2 forget, 3 cancel). */
juce::PopupMenu learnMenu (const Engine& engine, const juce::String& target);

/** Acts on a result of the learn menu, naming the control as `what` (its description when the
    menu opened); 0 and ids it does not offer do nothing. */
void learnChosen (Engine& engine, const juce::String& target, const juce::String& what, int result,
                  const std::function<void (const juce::String&)>& status);
} // namespace vesk::zanjara
