#pragma once

#include "engine/Engine.h"
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace vesk::zanjara::ui
{
/** THE RIVER: the audio interface, the MIDI ports, the clock. */
class RiverView : public juce::Component
{
public:
    RiverView (Engine& engine, juce::AudioDeviceManager* deviceManager, std::function<void (const juce::String&)> status, std::function<void()> rescan);
    ~RiverView() override;

    /** Brings the page in step with the rig. */
    void rebuild();

    Engine& engine;
    juce::AudioDeviceManager* deviceManager = nullptr;
    std::function<void (const juce::String&)> status;
    std::function<void()> rescan;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RiverView)
};
} // namespace vesk::zanjara::ui
