#pragma once

#include "engine/Engine.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace vesk::zanjara::ui
{
/** The window's strip of the eight scene keys and the ARRIVE key. */
class SceneBar : public juce::Component,
                 public juce::SettableTooltipClient,
                 public juce::Timer
{
public:
    SceneBar (Engine& engine, std::function<void (const juce::String&)> status);
    ~SceneBar() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    /** -1 nothing, 0 the ARRIVE key, 1..8 a scene key. */
    int keyAt (juce::Point<float> point) const;
    /** "NOW", "NEXT BAR", "CROSS 1 BAR", "CROSS <n> BARS". */
    static juce::String arriveWord (double bars);

    /** The scene menu of key n and what a chosen id does. */
    juce::PopupMenu sceneMenu (int n) const;
    void sceneChosen (int n, int id);
    /** The arrival menu and what a chosen id does (written without an undo step). */
    juce::PopupMenu arriveMenu() const;
    void arriveChosen (int id);
    /** The NAME dialog's answer for scene n: a blank text changes nothing. */
    void nameChosen (int n, const juce::String& text);

    /** The rig's arrival: the bars a plain click calls a scene with. */
    double sceneBars() const;

    Engine& engine;
    std::function<void (const juce::String&)> status;
    int hovered = -1;

private:
    juce::ValueTree scene (int n) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneBar)
};
} // namespace vesk::zanjara::ui
