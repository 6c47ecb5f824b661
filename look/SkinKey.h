#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::zanjara
{
/** The header key of the skin and size menu: a half-moon. */
class SkinKey : public juce::Button
{
public:
    explicit SkinKey (const juce::String& name = "skin");

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkinKey)
};
} // namespace vesk::zanjara
