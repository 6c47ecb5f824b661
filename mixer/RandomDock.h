#pragma once

#include "look/QuietSlider.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vesk::zanjara::ui
{
/** "SUBTLE", "MILD", "BOLD" or "WILD" for an amount of 0 to 100: the dock shows it beside
    AMOUNT, and a roll's undo step is named with it. */
juce::String amountWord (float percent);

/** A floating panel of tickable chips, quick-set keys, AMOUNT, a go and a close key (and, for
    RANDOM, ORIGINAL). It changes nothing itself: it hands the ticked names and the amount to
    its owner, who writes a result line back into `message`. */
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
        juce::String title { "RANDOM" };
        juce::String go { "ROLL" };
        juce::String close { "CLOSE" };
        juce::String goTip { "ROLL (RETURN): roll again. Every roll is one undo step" };
        juce::String closeTip { "Close RANDOM (ESC; the RANDOM key opens it again)" };
        juce::String hint { "TICK WHAT CHANGES, THEN ROLL" };
        bool showAmount = true;
    };

    struct ChipButton : public juce::TextButton
    {
        explicit ChipButton (const juce::String& n) : juce::TextButton (n), name (n) {}
        juce::String name;
    };

    RandomDock (const std::vector<Chip>& chips, const std::vector<Quick>& quicks, const juce::StringArray& ticked, Words words);
    ~RandomDock() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    /** Hands the ticked names (chip order) and AMOUNT / 100 to onRoll; nothing when none is ticked. */
    void roll();
    /** Ticks exactly the named chips. */
    void pick (const juce::StringArray& names);
    /** Shows the ORIGINAL key while a series exists, lit while the rig from before it shows. */
    void setOriginal (bool available, bool showing);
    /** "AMOUNT|TICKED NAMES", the form kept in the settings. */
    juce::String getState() const;
    /** The reverse; a text without "|" is ignored. */
    void setState (const juce::String& text);

    std::function<void (const juce::StringArray&, float)> onRoll;
    std::function<void()> onClose;
    std::function<void()> onOriginal;

    std::vector<std::unique_ptr<ChipButton>> chips;
    std::vector<std::pair<std::unique_ptr<juce::TextButton>, juce::StringArray>> quicks;
    juce::TextButton rollButton { "ROLL" }, closeButton { "CLOSE" }, originalButton { "ORIGINAL" };
    QuietSlider amount;
    juce::String message;
    Words words;
    bool wide = true;
    int originalShown = -1;

private:
    juce::StringArray tickedNames() const;
    void updateGo();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RandomDock)
};
} // namespace vesk::zanjara::ui
