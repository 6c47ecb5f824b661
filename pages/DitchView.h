#pragma once

#include "engine/Engine.h"
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace vesk::zanjara::ui
{
/** THE DITCH: the rig from above. */
class DitchView : public juce::Component
{
public:
    DitchView (Engine& engine, std::function<void (const juce::String&)> status, std::function<void (const juce::String&)> openProduct);
    ~DitchView() override;

    /** Brings the page in step with the rig. */
    void rebuild();

    Engine& engine;
    std::function<void (const juce::String&)> status;
    std::function<void (const juce::String&)> openProduct;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DitchView)
};
} // namespace vesk::zanjara::ui
