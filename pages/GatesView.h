#pragma once

#include "engine/Engine.h"
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace vesk::zanjara::ui
{
/** THE GATES: every gate at once, audio and MIDI. */
class GatesView : public juce::Component
{
public:
    GatesView (Engine& engine, std::function<void (const juce::String&)> status);
    ~GatesView() override;

    /** Brings the page in step with the rig. */
    void rebuild();

    Engine& engine;
    std::function<void (const juce::String&)> status;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GatesView)
};
} // namespace vesk::zanjara::ui
