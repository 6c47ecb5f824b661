#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::zanjara::ui
{
/** A square header key drawing one stroke icon: 0 RANDOM (die), 1 UNDO, 2 REDO,
    3 HISTORY (clock), 4 RESET, 5 MIDI (socket). */
class IconKey : public juce::Button
{
public:
    /** The text is both the key's name and its tooltip. */
    IconKey (int kind, const juce::String& text);

    int kind = 0;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconKey)
};
} // namespace vesk::zanjara::ui
