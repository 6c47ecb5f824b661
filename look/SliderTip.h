#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::zanjara::ui
{
/** Gives a slider its tooltip where the mouse finds it: on the slider and on the parts it is made
    of. JUCE copies a slider's tooltip into its text box only when it makes the box, and a bar's
    box covers the whole bar, so a tooltip set afterwards would never show. */
void setSliderTip (juce::Slider& slider, const juce::String& tip);
} // namespace vesk::zanjara::ui
