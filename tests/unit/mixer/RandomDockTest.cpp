/*
 * Drives a dock whose chips choose what a roll changes and whose amount says how far, and checks
 * what reaches the owner through the roll and close callbacks. Each test builds its own dock with
 * the same three chips and three quick keys. Amount and ticks are read back as one string, such as
 * 60|SENDS. One test calls the mouse handlers directly, while the last puts the dock on screen
 * because it depends on real keyboard focus.
 */
#include "support/OnScreen.h"
#include "mixer/RandomDock.h"
#include <gtest/gtest.h>

using vesk::zanjara::ui::RandomDock;

namespace
{
// The third constructor argument gives the chips ticked at the start. The 560 by 146 bounds
// matter, as the expected rectangles below follow from them.
std::unique_ptr<RandomDock> randomDock()
{
    std::vector<RandomDock::Chip> chips { { "LEVELS", "every field's LEVEL (never its ON / OFF)" },
                                          { "SENDS", "the AMOUNT of every gate that isn't the main out" },
                                          { "ROUTES", "opens and closes the side channels" } };
    std::vector<RandomDock::Quick> quicks { { "THE WATER", { "SENDS", "ROUTES" } },
                                            { "THE FIELDS", { "LEVELS" } },
                                            { "ALL", { "LEVELS", "SENDS", "ROUTES" } } };
    auto dock = std::make_unique<RandomDock> (chips, quicks, juce::StringArray { "SENDS" }, RandomDock::Words());
    dock->setBounds (0, 0, 560, 146);
    return dock;
}

// Calls the component's mouse handlers directly, so no window or focus is needed. Press and
// release share place and time, and the release has no modifiers because the button is up by then.
void click (juce::Component& c)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    const auto& source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    juce::MouseEvent down (source, centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0, 0, 0, 0,
                           &c, &c, now, centre, now, 1, false);
    c.mouseDown (down);
    juce::MouseEvent up (source, centre, {}, 1.0f, 0, 0, 0, 0, &c, &c, now, centre, now, 1, false);
    c.mouseUp (up);
}
} // namespace

TEST (RandomDock, AFreshDockTicksSendsAtSixtyAndLaysOutItsRows)
{
    auto dock = randomDock();
    EXPECT_EQ (dock->getState(), "60|SENDS");
    EXPECT_TRUE (dock->rollButton.isEnabled());
    // Three cells 172 wide at 16, 194 and 372; the quick row at 72; the bottom row at 110.
    EXPECT_EQ (dock->chips[0]->getBounds(), juce::Rectangle<int> (16, 38, 172, 24));
    // Sides of 16 px and gaps of 6 px: 16 + 172 + 6 = 194, and the last cell ends at 372 + 172 =
    // 544 = 560 - 16.
    EXPECT_EQ (dock->chips[1]->getBounds(), juce::Rectangle<int> (194, 38, 172, 24));
    EXPECT_EQ (dock->chips[2]->getBounds(), juce::Rectangle<int> (372, 38, 172, 24));
    EXPECT_EQ (dock->quicks[0].first->getY(), 72);
    EXPECT_EQ (dock->rollButton.getBounds(), juce::Rectangle<int> (456, 110, 88, 24));
    EXPECT_EQ (dock->closeButton.getBounds(), juce::Rectangle<int> (374, 110, 76, 24));
    EXPECT_EQ (dock->quicks[2].first->getTooltip(), "Tick everything");
    EXPECT_EQ (dock->quicks[0].first->getTooltip(), "Tick SENDS, ROUTES");
}

TEST (RandomDock, StateTextsRoundTripAndBadOnesAreSafe)
{
    auto dock = randomDock();
    struct Case
    {
        const char* text;
        const char* state;
        bool go;
    };
    // The cases run in order on one dock, so the third finds the second's 100|SENDS still
    // standing. Amounts are held to 0 to 100: 250 becomes 100, -7 becomes 0, and x, which is no
    // number, reads as 0.
    const std::vector<Case> cases {
        { "35|LEVELS ROUTES", "35|LEVELS ROUTES", true },
        { "250|SENDS", "100|SENDS", true },
        { "LEVELS", "100|SENDS", true },   // no bar: nothing changes
        { "|", "0|", false },
        { "  -7|levels  SENDS", "0|SENDS", true },   // names are exact; runs of blanks match nothing
        { "x|ROUTES", "0|ROUTES", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        dock->setState (c.text);
        EXPECT_EQ (dock->getState(), c.state);
        EXPECT_EQ (dock->rollButton.isEnabled(), c.go);
    }
}

TEST (RandomDock, ChipsQuickKeysAndKeysHandTheTicksToTheOwner)
{
    auto dock = randomDock();
    juce::StringArray got;
    float gotAmount = -1.0f;
    int closes = 0;
    dock->onRoll = [&] (const juce::StringArray& names, float a) { got = names; gotAmount = a; };
    dock->onClose = [&] { ++closes; };

    click (*dock->quicks[2].first);   // ALL
    click (*dock->chips[1]);          // SENDS off
    EXPECT_EQ (dock->getState(), "60|LEVELS ROUTES");
    dock->amount.setValue (35.0);
    // The owner gets the amount as a fraction: 35 arrives as 0.35.
    EXPECT_TRUE (dock->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (got, juce::StringArray ({ "LEVELS", "ROUTES" }));
    EXPECT_FLOAT_EQ (gotAmount, 0.35f);

    // Escape with SHIFT is left unhandled, so the two closes counted below come from plain Escape
    // and the close key.
    EXPECT_FALSE (dock->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (dock->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    click (dock->closeButton);
    EXPECT_EQ (closes, 2);

    // With nothing ticked, Return rolls nothing.
    dock->pick ({});
    got.clear();
    // The key still counts as handled, but onRoll isn't called, so got stays empty.
    EXPECT_TRUE (dock->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (got.isEmpty());
    EXPECT_FALSE (dock->rollButton.isEnabled());
}

// The first flag of setOriginal shows the key, the second turns it into the way back. The longer
// text widens it to the left: 276 + 92 and 240 + 128 both end at 368, 6 px before the close key.
TEST (RandomDock, TheOriginalKeyShowsWhileASeriesExists)
{
    auto dock = randomDock();
    EXPECT_FALSE (dock->originalButton.isVisible());
    dock->setOriginal (true, false);
    EXPECT_TRUE (dock->originalButton.isVisible());
    EXPECT_EQ (dock->originalButton.getButtonText(), "ORIGINAL");
    EXPECT_EQ (dock->originalButton.getBounds(), juce::Rectangle<int> (276, 110, 92, 24));
    dock->setOriginal (true, true);
    EXPECT_EQ (dock->originalButton.getButtonText(), "BACK TO RANDOM");
    EXPECT_TRUE (dock->originalButton.getToggleState());
    EXPECT_EQ (dock->originalButton.getBounds(), juce::Rectangle<int> (240, 110, 128, 24));
    EXPECT_EQ (dock->originalButton.getTooltip(), "BACK TO RANDOM: the last roll again (one undo step)");
}

// Tick what changes, then roll: after a click on any key of the dock, Return rolls what is ticked
// now (a clicked JUCE button would keep the keys and click itself again).
TEST (RandomDock, ReturnAfterAClickRollsWhatIsTicked)
{
    VESK_NEEDS_DISPLAY();
    auto dock = randomDock();
    vesk::test::OnScreen screen (*dock);
    dock->grabKeyboardFocus();
    juce::StringArray rolled;
    dock->onRoll = [&] (const juce::StringArray& names, float) { rolled.add (names.joinIntoString (" ")); };

    struct Case
    {
        juce::Component* key;
        const char* rolls;
    };
    // Each case starts from the ticks the one before left. LEVELS comes before SENDS though it was
    // ticked later, so names follow chip order. THE WATER replaces the ticks, or LEVELS would
    // still be there.
    const Case cases[] = {
        { dock->chips[0].get(), "LEVELS SENDS" },        // a chip ticked
        { dock->quicks[0].first.get(), "SENDS ROUTES" },  // a quick key
        { dock->chips[2].get(), "SENDS" },               // a chip unticked
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rolls);
        rolled.clear();
        screen.click (*c.key, c.key->getLocalBounds().getCentre().toFloat());
        // False asks about the dock itself, not its children: the clicked key must not keep the
        // focus.
        EXPECT_TRUE (dock->hasKeyboardFocus (false));
        // Sent through the window's peer, so the key goes where the focus really is; calling
        // keyPressed on the dock would hide a lost focus.
        EXPECT_TRUE (dock->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
        EXPECT_EQ (rolled.joinIntoString ("|"), c.rolls);
    }

    // The go key's own click rolls once, and Return after it once more.
    rolled.clear();
    screen.click (dock->rollButton, dock->rollButton.getLocalBounds().getCentre().toFloat());
    dock->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (rolled.joinIntoString ("|"), "SENDS|SENDS");
}
