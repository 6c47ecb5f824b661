#pragma once

#include "engine/Engine.h"
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace vesk::zanjara
{
/** The main window's content: a 1180 by 720 canvas scaled into the window, with the status line. */
class MainComponent : public juce::Component,
                      public juce::Timer
{
public:
    /** What the application gives the content; any function may be empty. */
    struct Hooks
    {
        std::function<void (const juce::String& uid)> openProduct;
        std::function<void (float scale)> setScale;
        std::function<void()> rescan;
        std::function<juce::String (const juce::File& folder, int bars, juce::File& written)> exportAbleton;
        juce::AudioDeviceManager* deviceManager = nullptr;
        juce::PropertiesFile* settings = nullptr;
    };

    MainComponent (Engine& engine, Hooks hooks);
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    /** Shows a text in the status line in place of the last one. Message thread only. */
    void say (const juce::String& text);

    /** Opens a rig file and says how that went. Message thread only. */
    void openRigFile (const juce::File& file);

    /** How long a status text stays, in milliseconds. */
    static constexpr juce::uint32 kStatusMs = 6000;

    Engine& engine;
    Hooks hooks;
    juce::String status;
    juce::uint32 statusTime = 0;

private:
    /** Canvas units to the content's pixels: scaled uniformly and centred. */
    juce::AffineTransform canvasTransform() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
} // namespace vesk::zanjara
