#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::zanjara::ui
{
/** A slider whose callbacks go before it does. JUCE's Slider ends a drag under way from its own
    destructor and calls onDragEnd then, when the owner the callbacks reach into is already half
    destroyed (a strip's list of sends, rows being cleared). What a drag start must have undone
    (a raised batch) is kept by the owner in an object that undoes it when it goes. */
class QuietSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;

    ~QuietSlider() override
    {
        onDragStart = nullptr;
        onDragEnd = nullptr;
        onValueChange = nullptr;
    }
};
} // namespace vesk::zanjara::ui
