#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

namespace vesk::zanjara::ui
{
/** The RANDOM and RESET dock: chips to tick, quick keys, AMOUNT, go and close keys. */
class RandomDock : public juce::Component
{
public:
    struct Chip
    {
        juce::String name, tip;
    };

    struct Quick
    {
        juce::String label;
        juce::StringArray chips;
    };

    struct Words
    {
        juce::String title { "RANDOM" }, go { "ROLL" }, close { "CLOSE" };
        juce::String goTip { "ROLL (RETURN): roll again. Every roll is one undo step" };
        juce::String closeTip { "Close RANDOM (ESC; the RANDOM key opens it again)" };
        juce::String hint { "TICK WHAT CHANGES, THEN ROLL" };
        bool showAmount = true;
    };

    RandomDock (std::vector<Chip> chips, std::vector<Quick> quicks, juce::StringArray ticked, Words words);
    ~RandomDock() override;

    std::function<void (const juce::StringArray&, float)> onRoll;
    std::function<void()> onClose;
    std::function<void()> onOriginal;
    juce::String message;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RandomDock)
};
} // namespace vesk::zanjara::ui
