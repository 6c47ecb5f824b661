#pragma once

#include "engine/Engine.h"
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace vesk::zanjara::ui
{
/** The scene bar under the header. */
class SceneBar : public juce::Component
{
public:
    SceneBar (Engine& engine, std::function<void (const juce::String&)> status);
    ~SceneBar() override;

    /** Brings the page in step with the rig. */
    void rebuild();

    Engine& engine;
    std::function<void (const juce::String&)> status;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneBar)
};
} // namespace vesk::zanjara::ui
