#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

/** The credits: a hot spot over the header's wordmark and the page it opens over the window. */
namespace vesk::thanks
{
/** One record of the credits table. kind: 4 lead line, 0 section header, 1 name, 3 closing line. */
struct Entry
{
    int kind;
    const char* text;
    const char* detail;
};

constexpr int kEntries = 84;
extern const Entry entries[kEntries];

/** Invisible; a plain click released inside it calls onClick. */
class NameSpot : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    NameSpot() = default;
    void mouseUp (const juce::MouseEvent&) override;

    std::function<void()> onClick;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameSpot)
};

/** The credits page over the whole parent: fades its items in, scrolls, closes on a click,
    Return, Escape or Space. Draws in its own colours, not the skin's. */
class Page : public juce::Component,
             public juce::Timer
{
public:
    enum class Style
    {
        title = 1,    // lead and closing lines
        caption = 2,  // captions and dedications
        header = 3,   // "THANK YOU" and section headers
        name = 4,
        mark = 5      // the wordmark block
    };

    struct Item
    {
        juce::String text;
        juce::Font font;
        float x = 0, y = 0, w = 0, h = 0;  // content coordinates, before scrolling
        Style style = Style::name;
        float order = 0;
    };

    explicit Page (const juce::String& title);
    ~Page() override;

    /** Shows the page over parent from the top, restarting the animation, and takes the focus. */
    void showOver (juce::Component& parent);

    /** The credits font: the default typeface at exactly size, with the extra kerning. */
    static juce::Font engraved (float size, float kerning);

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback() override;

    std::function<void()> onClose;

    juce::String title;
    std::vector<Item> items;
    float scroll = 0;
    float elapsed = 0;
    float contentHeight = 0;
    int hovered = -1;

private:
    void scrollBy (float delta);
    void close();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Page)
};
} // namespace vesk::thanks
