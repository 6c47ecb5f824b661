#pragma once

#include "Meters.h"
#include "MixerView.h"
#include "look/Learnable.h"
#include "look/QuietSlider.h"

namespace vesk::zanjara::ui
{
/** The right-hand column of THE MIXER: the MASTER fader and the two meters of the main out. */
class MixerView::MasterStrip : public juce::Component
{
public:
    explicit MasterStrip (MixerView& owner);
    ~MasterStrip() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The fader from the rig's masterLevel, unless it is held; then a repaint. */
    void refresh();

    MixerView& owner;
    Learnable<QuietSlider> fader;
    juce::Rectangle<float> meterArea;
    float meterLeft = 0.0f;
    float meterRight = 0.0f;
    bool newStep = false;

private:
    Readout readout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterStrip)
};
} // namespace vesk::zanjara::ui
