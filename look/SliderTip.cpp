#include "SliderTip.h"

namespace vesk::zanjara::ui
{
void setSliderTip (juce::Slider& slider, const juce::String& tip)
{
    slider.setTooltip (tip);
    // The text box, or the buttons of an inc-dec slider; a box made later copies the slider's own.
    for (auto* part : slider.getChildren())
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (part))
            client->setTooltip (tip);
}
} // namespace vesk::zanjara::ui
