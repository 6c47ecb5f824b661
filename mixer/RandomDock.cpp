/*
 * Runs a panel in which names are ticked and an amount is set, and hands both to the owner's
 * callback on the go key or Return. The chips' toggle states and the slider hold the choice;
 * nothing else keeps a copy of it. Quick keys and setState both tick through pick, while a click
 * on a chip toggles it directly, and both ways end in updateGo. resized places the controls and
 * notes in `wide` whether paint has room for the AMOUNT label.
 */
#include "RandomDock.h"
#include "look/Legible.h"
#include "look/LookAndFeel.h"
#include "look/SliderTip.h"

namespace vesk::zanjara::ui
{
juce::String amountWord (float percent)
{
    // A bound belongs to the word above it: 25 reads MILD, 50 BOLD and 80 WILD.
    return percent < 25.0f ? "SUBTLE" : percent < 50.0f ? "MILD" : percent < 80.0f ? "BOLD" : "WILD";
}

namespace
{
constexpr int kDefaultAmount = 60;

// Every key of the dock is a pill that leaves the keyboard to the dock: a clicked JUCE button
// would keep the focus and take Return itself (clicking again what was just clicked), so Return
// would never roll.
void pill (juce::Component& c)
{
    c.getProperties().set ("style", "pill");
    c.setWantsKeyboardFocus (false);
}

juce::Colour dimText()
{
    const auto& p = getPalette (currentSkin());
    return legible::reach (p.p7, p.p1, 5.0f);
}

// Return or Escape with a modifier held is not taken by the dock, so keyPressed lets it travel on
// to the parent.
bool plain (const juce::KeyPress& key)
{
    return ! key.getModifiers().isAnyModifierKeyDown();
}
} // namespace

RandomDock::RandomDock (const std::vector<Chip>& chipList, const std::vector<Quick>& quickList, const juce::StringArray& ticked, Words w)
    : words (std::move (w))
{
    // Without the focus keyPressed would not see Return and Escape.
    setWantsKeyboardFocus (true);

    for (const auto& c : chipList)
    {
        auto key = std::make_unique<ChipButton> (c.name);
        key->setTooltip (c.tip);
        key->setClickingTogglesState (true);
        pill (*key);
        // JUCE flips the toggle before it calls onClick, so updateGo already counts the new state.
        key->onClick = [this] { updateGo(); repaint(); };
        addAndMakeVisible (*key);
        chips.push_back (std::move (key));
    }

    for (const auto& q : quickList)
    {
        auto key = std::make_unique<juce::TextButton> (q.label);
        pill (*key);
        key->setTooltip (q.chips.size() == (int) chipList.size() ? juce::String ("Tick everything")
                                                                 : "Tick " + q.chips.joinIntoString (", "));
        // The click comes after the constructor has returned, so the lambda keeps its own copy and
        // not a reference into the caller's list.
        const auto names = q.chips;
        key->onClick = [this, names] { pick (names); };
        addAndMakeVisible (*key);
        quicks.emplace_back (std::move (key), q.chips);
    }

    amount.setSliderStyle (juce::Slider::LinearHorizontal);
    amount.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    amount.setRange (0.0, 100.0, 1.0);
    amount.setValue (kDefaultAmount, juce::dontSendNotification);
    amount.setDoubleClickReturnValue (true, kDefaultAmount);
    setSliderTip (amount, "AMOUNT: subtle (a nudge from where it is) .. wild (anything goes). Double-click = 60%");
    amount.onValueChange = [this] { repaint(); };
    addChildComponent (amount);
    amount.setVisible (words.showAmount);

    pill (rollButton);
    // Lit for good: this key does not toggle on a click, so the state set here stays.
    rollButton.setToggleState (true, juce::dontSendNotification);
    rollButton.setButtonText (words.go);
    rollButton.setTooltip (words.goTip);
    rollButton.onClick = [this] { roll(); };

    pill (closeButton);
    closeButton.setButtonText (words.close);
    closeButton.setTooltip (words.closeTip);
    closeButton.onClick = [this] { if (onClose) onClose(); };

    addAndMakeVisible (rollButton);
    addAndMakeVisible (closeButton);

    pill (originalButton);
    originalButton.onClick = [this] { if (onOriginal) onOriginal(); };
    addChildComponent (originalButton);

    // originalShown starts at -1, which matches no pair of flags, so this first call runs through
    // and sets up the key.
    setOriginal (false, false);
    pick (ticked);
}

RandomDock::~RandomDock() = default;

juce::StringArray RandomDock::tickedNames() const
{
    juce::StringArray names;
    for (const auto& c : chips)
        if (c->getToggleState())
            names.add (c->name);
    return names;
}

void RandomDock::updateGo() { rollButton.setEnabled (! tickedNames().isEmpty()); }

// Return comes here without passing the button, so being disabled does not stop it and the empty
// list is tested again. An AMOUNT of 60 is handed over as 0.6.
void RandomDock::roll()
{
    const auto names = tickedNames();
    if (! names.isEmpty() && onRoll)
        onRoll (names, (float) amount.getValue() / 100.0f);
}

void RandomDock::pick (const juce::StringArray& names)
{
    // A chip that is not named loses its tick, and a name without a chip is ignored. No
    // notifications are sent, so the go key is updated once, after the loop, and not per chip.
    for (auto& c : chips)
        c->setToggleState (names.contains (c->name), juce::dontSendNotification);
    updateGo();
    repaint();
}

void RandomDock::setOriginal (bool available, bool showing)
{
    // Packs the two flags into 0 to 3, for example 2 for available and 3 for available and
    // showing. A call that changes nothing returns before the layout and the repaint.
    const int key = (showing ? 1 : 0) + 2 * (available ? 1 : 0);
    if (key == originalShown)
        return;
    originalShown = key;
    originalButton.setVisible (available);
    const juce::String text = showing ? "BACK TO RANDOM" : "ORIGINAL";
    if (originalButton.getButtonText() != text)
        originalButton.setButtonText (text);
    originalButton.setToggleState (showing, juce::dontSendNotification);
    originalButton.setTooltip (showing ? "BACK TO RANDOM: the last roll again (one undo step)"
                                       : "ORIGINAL: the sound you had before you rolled (one undo step). Click again: back to the roll");
    // The key's width follows its toggle state, so the layout must run after that state is set.
    resized();
    repaint();
}

juce::String RandomDock::getState() const
{
    // Gives for example "60|A B". Blanks part the names, so a chip's name must hold none to be
    // found again by setState.
    return juce::String ((int) amount.getValue()) + "|" + tickedNames().joinIntoString (" ");
}

void RandomDock::setState (const juce::String& text)
{
    if (! text.containsChar ('|'))
        return;
    // The leading whole number: blanks, an optional sign, digits; anything else reads 0.
    const auto head = text.upToFirstOccurrenceOf ("|", false, false).trimStart();
    int sign = 1, i = 0, value = 0;
    if (head[0] == '-' || head[0] == '+')
    {
        sign = head[0] == '-' ? -1 : 1;
        ++i;
    }
    // Stops once the value has reached 1000, so a long row of digits cannot overflow: 12345 is
    // read as 1234 and then limited to 100.
    for (; i < head.length() && juce::CharacterFunctions::isDigit (head[i]) && value < 1000; ++i)
        value = value * 10 + (head[i] - '0');
    amount.setValue (juce::jlimit (0, 100, sign * value), juce::dontSendNotification);

    juce::StringArray names;
    names.addTokens (text.fromFirstOccurrenceOf ("|", false, false), " ", {});
    pick (names);
}

void RandomDock::resized()
{
    const int W = getWidth(), H = getHeight();
    const int w = juce::jmax (0, W - 32);
    const int n = (int) chips.size();

    int y = 38;
    if (n > 0)
    {
        // A column is at least 72 wide plus a gap of 6, unless the panel is too narrow for even
        // one. At W = 400, w is 368, so 374 / 78 gives 4 columns of (368 - 18) / 4 = 87. Ten chips
        // then take (10 + 3) / 4 = 3 rows.
        const int columns = juce::jlimit (1, n, (w + 6) / 78);
        const int cell = juce::jmax (0, (w - 6 * (columns - 1)) / columns);
        const int rows = (n + columns - 1) / columns;
        for (int i = 0; i < n; ++i)
        {
            const int x = 16 + (i % columns) * (cell + 6);
            chips[(size_t) i]->setBounds (x, y + (i / columns) * 30, juce::jmax (0, juce::jmin (cell, 16 + w - x)), 24);
        }
        y += rows * 30;
    }

    y += 4;
    const int minimum = W >= 540 ? 66 : 56;
    int x = 16;
    for (auto& [key, names] : quicks)
    {
        const int text = (int) LookAndFeel::font (12.5f).getStringWidthFloat (key->getButtonText());
        // A key is as wide as its text plus 22, but no less than the minimum and no more than what
        // is left of the row; past the end it shrinks to nothing.
        const int width = juce::jmax (0, juce::jmin (juce::jmax (minimum, text + 22), 16 + w - x));
        key->setBounds (x, y, width, 24);
        x += width + 6;
    }

    wide = W >= 540;
    const int ax = x + (wide ? 70 : 4);
    // The 96 held back on the right is for the word and percentage that paint draws beside the
    // slider.
    amount.setBounds (ax, y, juce::jmax (0, juce::jmin (160, W - ax - 96)), 24);

    // The bottom row is filled from the right, so the hint gets whatever is left over.
    const int bottom = H - 36;
    int right = W - 16;
    rollButton.setBounds (right - 88, bottom, 88, 24);
    right -= 88 + 6;
    closeButton.setBounds (right - 76, bottom, 76, 24);
    right -= 76 + 6;
    const int originalWidth = originalButton.getToggleState() ? 128 : 92;
    originalButton.setBounds (right - originalWidth, bottom, originalWidth, 24);
}

void RandomDock::paint (juce::Graphics& g)
{
    const auto& p = getPalette (currentSkin());
    const auto area = getLocalBounds().toFloat();
    g.setColour (p.p0.withAlpha ((juce::uint8) 0xF0));
    g.fillRoundedRectangle (area, 3.0f);
    LookAndFeel::drawPanel (g, area, words.title, true);

    if (words.showAmount)
    {
        const auto s = amount.getBounds();
        g.setFont (LookAndFeel::font (12.5f));
        if (wide)
        {
            g.setColour (dimText());
            g.drawText ("AMOUNT", s.getX() - 64, s.getY(), 58, s.getHeight(), juce::Justification::centredRight, false);
        }
        const int v = (int) amount.getValue();
        g.setColour (p.p8);
        g.drawText (amountWord ((float) v) + "  " + juce::String (v) + "%", s.getRight() + 8, s.getY(), 90, s.getHeight(),
                    juce::Justification::centredLeft, false);
    }

    // The text starts at 16 and is end - 28 wide, so it stops 12 short of the leftmost visible
    // key.
    const int end = originalButton.isVisible() ? originalButton.getX() : closeButton.getX();
    g.setFont (LookAndFeel::font (13.0f));
    if (message.isNotEmpty())
        g.setColour (p.p8.withAlpha ((juce::uint8) 0xCC));
    else
        g.setColour (dimText());
    g.drawText (message.isNotEmpty() ? message : words.hint, 16, getHeight() - 36, juce::jmax (0, end - 28), 24,
                juce::Justification::centredLeft, true);
}

bool RandomDock::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && plain (key))
    {
        if (onClose)
            onClose();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey && plain (key))
    {
        roll();
        return true;
    }
    return false;
}
} // namespace vesk::zanjara::ui
