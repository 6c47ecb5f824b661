/*
 * Clicks the header's keys and checks what reaches the engine and what the header then shows. A
 * click acts on the engine and the status line at once, transport changes take hold as blocks are
 * processed, and key texts, lights and tooltips are refreshed by timerCallback. The tests run
 * blocks and the timer by hand, in that order, before they read a key.
 */
#include "support/Gui.h"
#include "support/ReadyEngine.h"
#include "window/ZanjaraMain.h"
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::zanjara;

namespace
{
struct Header : ::testing::Test
{
    // Takes the key's centre in its parent's coordinates and clicks there on the content, so it
    // suits keys placed directly in the content.
    void clickKey (juce::Component& key) { test::click (main.content, key.getBounds().getCentre().toFloat()); }

    void playBlocks (int n)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < n; ++i)
            engine.processBlock (buffer, midi);
    }

    // The order of these members matters: main holds on to the engine, so it is built after it and
    // destroyed before it.
    test::ReadyEngine ready;
    Engine& engine = ready.engine;
    MainComponent main { engine, {} };
};
} // namespace

TEST_F (Header, PlayStartsFromBarOneStopsAndCarriesOnWithShift)
{
    clickKey (main.playButton);
    // Read before any block runs, while the requests are still as the click left them. A locate of
    // 0.0 starts from the beginning; -1.0, further down, asks for no jump.
    EXPECT_EQ (engine.clock.playRequest.load(), 1);
    EXPECT_EQ (engine.clock.locateRequest.load(), 0.0);
    playBlocks (200);
    main.timerCallback();
    EXPECT_EQ (main.playButton.getButtonText(), "STOP");
    EXPECT_TRUE (main.playButton.getToggleState());

    clickKey (main.playButton);   // stops, whatever the modifiers
    playBlocks (1);
    const double stoppedAt = engine.clock.position.load();
    EXPECT_GT (stoppedAt, 1.0);
    main.timerCallback();
    EXPECT_EQ (main.playButton.getButtonText(), "PLAY");

    main.pressPlay (true);   // SHIFT: carry on from where it stopped
    EXPECT_EQ (engine.clock.locateRequest.load(), -1.0);
    playBlocks (1);
    EXPECT_GE (engine.clock.position.load(), stoppedAt);
}

// takeState runs through 0 idle, 1 armed, 2 recording and 3 ending on the bar line; what a click
// on REC does depends on it.
TEST_F (Header, RecArmsCancelsAndEndsOnTheNextBarLine)
{
    clickKey (main.recButton);
    EXPECT_EQ (engine.takeState.load(), 1);
    EXPECT_EQ (main.status, "REC  |  ARMED  |  PRESS PLAY: THE TAKE STARTS ON BAR 1  |  ESC CANCELS");

    // The key blinks 400 on, 400 off while armed.
    bool sawOn = false, sawOff = false;
    // 16 rounds of 60 ms make 960 ms, longer than a full blink of 800, so both phases turn up
    // wherever the blink starts.
    for (int i = 0; i < 16; ++i)
    {
        main.timerCallback();
        (main.recButton.getToggleState() ? sawOn : sawOff) = true;
        juce::Thread::sleep (60);
    }
    EXPECT_TRUE (sawOn && sawOff);

    clickKey (main.recButton);
    EXPECT_EQ (engine.takeState.load(), 0);
    EXPECT_EQ (main.status, "REC  |  CANCELLED");

    // Armed and played: recording; a click ends it on the next bar line.
    clickKey (main.recButton);
    clickKey (main.playButton);
    playBlocks (2);
    ASSERT_EQ (engine.takeState.load(), 2);
    main.timerCallback();
    EXPECT_TRUE (main.recButton.getToggleState());
    clickKey (main.recButton);
    EXPECT_EQ (engine.takeState.load(), 3);
    EXPECT_EQ (main.status, "REC  |  ENDS ON THE NEXT BAR LINE");
    clickKey (main.recButton);   // already ending: nothing
    EXPECT_EQ (engine.takeState.load(), 3);
}

TEST_F (Header, RecShowsTheBarsRecorded)
{
    // Four beats at 120 BPM last 2 seconds, which is 96000 samples at 48 kHz: one bar. No block is
    // processed, so the stored values stay put.
    engine.takeState.store (2);
    engine.takeSamples.store (96000);
    engine.clock.tempo.store (120.0);
    main.timerCallback();
    EXPECT_EQ (main.recButton.getButtonText(), "1.0");
    engine.takeState.store (0);
    main.timerCallback();
    EXPECT_EQ (main.recButton.getButtonText(), "REC");
}

TEST_F (Header, UndoAndRedoSayTheirStepsAndFollowTheManager)
{
    main.timerCallback();
    EXPECT_FALSE (main.undoKey.isEnabled());
    engine.setTempo (100.0, true);
    // The undo and redo keys are enabled by the timer, so it must run after the change and before
    // the click.
    main.timerCallback();
    ASSERT_TRUE (main.undoKey.isEnabled());
    clickKey (main.undoKey);
    EXPECT_EQ (main.status, "UNDO  |  TEMPO");
    EXPECT_EQ ((double) engine.rigTree[rig::tempo], 120.0);
    main.timerCallback();
    EXPECT_TRUE (main.redoKey.isEnabled());
    clickKey (main.redoKey);
    EXPECT_EQ (main.status, "REDO  |  TEMPO");
    EXPECT_EQ ((double) engine.rigTree[rig::tempo], 100.0);
}

TEST_F (Header, TheMidiKeyShowsAWaitingLearnAndCancelsIt)
{
    engine.learnTarget = "tempo";
    main.timerCallback();
    EXPECT_TRUE (main.midiKey.getToggleState());
    EXPECT_EQ (main.midiKey.getTooltip(), "MIDI LEARN IS WAITING: click (or ESC) to cancel");
    clickKey (main.midiKey);
    EXPECT_TRUE (engine.learnTarget.isEmpty());
    EXPECT_EQ (main.status, "MIDI LEARN  |  CANCELLED");
    main.timerCallback();
    EXPECT_EQ (main.midiKey.getTooltip(), "MIDI: MIDI LEARN for the rig, and what is learned");
    EXPECT_EQ (main.skinKey.getTooltip(), "SKIN (ZANJARA / VESK) and SIZE (50 to 175 %)");
}

TEST_F (Header, TakeFoldersAreJoinedSafelyUnderTakes)
{
    for (const auto* name : { "~root", "../../up", "  spaced  " })
    {
        engine.rigTree.setProperty (rig::name, name, nullptr);
        // Months count from 0 in juce::Time, so 11 is December. Used as plain paths, "~root" and
        // "../../up" would lead out of the takes folder.
        const auto folder = engine.takeFolder (juce::Time (2026, 11, 26, 9, 5, 3, 0, true));
        EXPECT_TRUE (folder.isAChildOf (Engine::takesFolder())) << folder.getFullPathName();
        EXPECT_TRUE (folder.getFileName().endsWith (" 2026-12-26 09.05.03")) << folder.getFileName();
    }
    // Still uses the last name set by the loop, which comes out trimmed and in capitals.
    EXPECT_EQ (engine.takeFolder (juce::Time (2026, 11, 26, 9, 5, 3, 0, true)).getFileName(), "SPACED 2026-12-26 09.05.03");
}
