/*
 * The tests call keyPressed directly on a real main window over a ready engine, then read the
 * engine and the window to see what the key did. The return value tells only whether the key was
 * taken, so effects are checked separately. Undo and redo pass through buttons: timerCallback()
 * has to run first to bring their enabled state up to date, and drain() afterwards to deliver the
 * click. The other keys act at once and are checked without draining.
 */
#include "mixer/HistoryPanel.h"
#include "support/Gui.h"
#include "support/ReadyEngine.h"
#include "window/ZanjaraMain.h"
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::zanjara;

namespace
{
struct Keys : ::testing::Test
{
    bool key (int code, int mods = 0) { return main.keyPressed (juce::KeyPress (code, juce::ModifierKeys (mods), 0)); }

    // A triggered button click arrives as a posted message, so the loop runs for 30 ms to let it
    // through.
    static void drain() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    test::ReadyEngine ready;
    Engine& engine = ready.engine;
    // Declared after the engine it works on, so the window is destroyed first.
    MainComponent main { engine, {} };
};

// JUCE's command modifier is Cmd on macOS and Ctrl elsewhere; the case names below say ctrl for
// both.
constexpr int cmd = juce::ModifierKeys::commandModifier, shift = juce::ModifierKeys::shiftModifier,
              alt = juce::ModifierKeys::altModifier;
} // namespace

TEST_F (Keys, WhichKeysAreTakenAndWhatTheyDo)
{
    struct Case
    {
        const char* what;
        int code, mods;
        bool consumed;
    };
    // Upper and lower case letter codes count alike, and shift is judged from the modifiers alone.
    // An extra modifier can turn a known key into one that is not taken, as with ctrl-alt-Z.
    const std::vector<Case> cases {
        { "ctrl-Z", 'z', cmd, true },        { "ctrl-shift-Z", 'Z', cmd | shift, true }, { "ctrl-Y", 'y', cmd, true },
        { "ctrl-shift-Y", 'y', cmd | shift, false }, { "ctrl-alt-Z", 'z', cmd | alt, false },
        { "shift-space", juce::KeyPress::spaceKey, shift, false }, { "ctrl-5", '5', cmd, false },
        { "plain S", 's', 0, false },        { "shift-Esc", juce::KeyPress::escapeKey, shift, false },
        { "Esc with nothing to let go", juce::KeyPress::escapeKey, 0, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (key (c.code, c.mods), c.consumed) << c.what;

    // The UNDO key is clicked, and only acts while enabled.
    engine.setTempo (90.0, true);
    main.timerCallback();
    EXPECT_TRUE (key ('Z', cmd));
    drain();
    // 120 is the tempo the rig had before the edit to 90.
    EXPECT_EQ ((double) engine.rigTree[rig::tempo], 120.0);
    main.timerCallback();
    EXPECT_TRUE (key ('y', cmd));
    drain();
    EXPECT_EQ ((double) engine.rigTree[rig::tempo], 90.0);
    main.timerCallback();
    key ('y', cmd);   // nothing to redo: the disabled key does nothing
    drain();
    EXPECT_EQ ((double) engine.rigTree[rig::tempo], 90.0);
}

TEST_F (Keys, SpaceStartsAndStopsAndCtrlDigitsShowThePages)
{
    EXPECT_TRUE (key (juce::KeyPress::spaceKey));
    EXPECT_EQ (engine.clock.playRequest.load(), 1);
    // The running state is set by hand, so the second space finds a playing clock and asks for a
    // stop.
    engine.clock.playing.store (true);
    engine.clock.locateRequest.store (-1.0);
    EXPECT_TRUE (key (juce::KeyPress::spaceKey));
    EXPECT_EQ (engine.clock.playRequest.load(), 0);
    EXPECT_EQ (engine.clock.locateRequest.load(), -1.0);   // a stop leaves the position

    EXPECT_TRUE (key ('2', cmd));
    EXPECT_EQ (main.page, MainComponent::gatesPage);
    // Shift does not matter for the page digits, unlike for ctrl-Y.
    EXPECT_TRUE (key ('4', cmd | shift));
    EXPECT_EQ (main.page, MainComponent::mixerPage);
    // Tabs count from 0, so digit 4 lights tabs[3].
    EXPECT_TRUE (main.tabs[3].getToggleState());
}

TEST_F (Keys, EscLetsGoOfOneThingAtATime)
{
    // A waiting learn and an armed take: the learn goes first, the take on the next Esc.
    engine.learnTarget = "tempo";
    main.pressRec();
    // The take states used here are 0 for none, 1 for armed, 2 for recording and 3 for ending.
    ASSERT_EQ (engine.takeState.load(), 1);
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    EXPECT_TRUE (engine.learnTarget.isEmpty());
    EXPECT_EQ (main.status, "MIDI LEARN  |  CANCELLED");
    EXPECT_EQ (engine.takeState.load(), 1);
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    EXPECT_EQ (engine.takeState.load(), 0);
    EXPECT_EQ (main.status, "REC  |  CANCELLED  (NOTHING WAS WRITTEN)");

    // Panels close one per Esc, the credits before anything.
    main.toggleHistory();
    main.showThanks();
    EXPECT_EQ (main.history, nullptr);
    main.toggleHistory();
    // showThanks() closes the history, as just checked, so the credits are made visible directly
    // to have both open at once.
    main.thanksPage.setVisible (true);
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (main.thanksPage.isVisible());
    EXPECT_NE (main.history, nullptr);
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    EXPECT_EQ (main.history, nullptr);

    // A recording take ends on the next bar line; one already ending is left alone.
    engine.takeState.store (2);
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    EXPECT_EQ (engine.takeState.load(), 3);
    EXPECT_EQ (main.status, "REC  |  ENDS ON THE NEXT BAR LINE");
    // Cleared so that a message repeated by the second Esc would be noticed.
    main.status.clear();
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    EXPECT_EQ (engine.takeState.load(), 3);
    EXPECT_EQ (main.status, "");
    // Leaves no take in progress when the fixture is torn down.
    engine.takeState.store (0);
}
