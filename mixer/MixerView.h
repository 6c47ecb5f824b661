#pragma once

#include "engine/Engine.h"
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace vesk::zanjara::ui
{
/** THE MIXER: a strip per field that makes sound, the returns, the master. */
class MixerView : public juce::Component
{
public:
    MixerView (Engine& engine, std::function<void (const juce::String&)> status, std::function<void (const juce::String&)> openProduct);
    ~MixerView() override;

    /** Brings the page in step with the rig. */
    void rebuild();

    Engine& engine;
    std::function<void (const juce::String&)> status;
    std::function<void (const juce::String&)> openProduct;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerView)
};
} // namespace vesk::zanjara::ui
