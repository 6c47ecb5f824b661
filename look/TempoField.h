#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace vesk::zanjara
{
/** The header's tempo: drag up or down (shift: fine), the wheel, a double-click back to 120,
    and a popup click for MIDI learn. It only shows a value; the owner writes `value` to show
    the rig's tempo and passes every user change on through `onChange`. */
class TempoField : public juce::Component,
                   public juce::SettableTooltipClient
{
public:
    static constexpr double kLowest = 30.0;
    static constexpr double kHighest = 300.0;
    static constexpr double kDefault = 120.0;

    TempoField() = default;
    ~TempoField() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    /** The new tempo, and whether it is the first change of its gesture (a new undo step). */
    std::function<void (double bpm, bool first)> onChange;
    std::function<void()> onLearn;

    double value = kDefault;
    double dragStart = 0.0;
    bool dragging = false;
    bool movedInDrag = false;

private:
    void change (double bpm, bool first);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoField)
};
} // namespace vesk::zanjara
