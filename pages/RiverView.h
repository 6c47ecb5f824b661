#pragma once

#include "engine/Engine.h"
#include "look/QuietSlider.h"
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <vector>

namespace vesk::zanjara::ui
{
/** THE RIVER: the audio interface, the MIDI ports with their keys, the clock, the lookahead and the
    installed products. */
class RiverView : public juce::Component,
                  public juce::Timer,
                  public juce::ValueTree::Listener
{
public:
    RiverView (Engine& engine, juce::AudioDeviceManager* deviceManager, std::function<void (const juce::String&)> say,
               std::function<void()> rescan);
    ~RiverView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    void rebuild();

    /** A milliseconds bar (LOOKAHEAD, a port's LATE) that writes the rig once, when the hand lets go. */
    class MsBar : public QuietSlider
    {
    public:
        /** Between JUCE's drag start and end: a mouse drag, a wheel move or a typed value. */
        bool dragging = false;
    };

    struct Row
    {
        juce::String name;
        std::unique_ptr<juce::ToggleButton> on, extra;
        std::unique_ptr<MsBar> late;
        juce::Rectangle<int> bounds;
    };

    Engine* engine;
    juce::AudioDeviceManager* deviceManager;
    std::function<void (const juce::String&)> say;
    std::function<void()> rescan;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> selector;
    std::vector<std::unique_ptr<Row>> ins, outs;
    juce::TextButton clockButton { "THE RIG'S OWN CLOCK" };
    juce::TextButton rescanButton { "LOOK FOR VESK PRODUCTS AGAIN" };
    MsBar lookahead;
    juce::StringArray knownInputs, knownOutputs;
    juce::Rectangle<int> interfaceArea, inArea, outArea, productsArea;
    bool needsRebuild = false;

private:
    void makeRows (const juce::StringArray& inputs, const juce::StringArray& outputs);
    void refreshRows();
    bool sliderHeld() const;
    void toggleClock (const juce::String& name);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RiverView)
};
} // namespace vesk::zanjara::ui
