#pragma once

#include "MixerView.h"
#include "look/Learnable.h"
#include "look/QuietSlider.h"

namespace vesk::zanjara::ui
{
/** The eight macros in THE MIXER's header: a knob, a MAP key, the name and what it moves. */
class MixerView::MacroRow : public juce::Component
{
public:
    struct Cell
    {
        int slot = 0;
        std::unique_ptr<Learnable<QuietSlider>> knob;
        std::unique_ptr<juce::TextButton> map;
        int counted = -1;         // the mappings last painted, and their text
        juce::String countText;
        juce::String paintedName;
    };

    explicit MacroRow (MixerView& owner);
    ~MacroRow() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Knobs (unless held) and MAP keys from the engine; a repaint when a name or a count is no
        longer what was painted. */
    void refresh();
    /** Shows the macro menu of the slot at the target. */
    void menu (int slot, juce::Component* target);

    /** The macro menu of a slot, and what a chosen id does (targets: the list as the menu showed it). */
    juce::PopupMenu macroMenu (int slot) const;
    void menuChosen (int slot, int id, const juce::StringArray& targets);
    /** The NAME dialog's answer: a blank text changes nothing. */
    void nameChosen (int slot, const juce::String& text);

    MixerView& owner;
    std::vector<Cell> cells;
    bool newStep = false;

private:
    void showNameDialog (int slot);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroRow)
};
} // namespace vesk::zanjara::ui
