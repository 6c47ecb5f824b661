/*
 * Ties the header keys to the engine in both directions: a click becomes a request or an edit, and
 * refreshKeys later reads the engine's state back into lights, texts and enablement. PLAY and REC
 * clicks leave the keys themselves alone, so these show what the engine is doing, not what was
 * asked of it. The record key depends on engine.takeState, which pressRec uses to choose an action
 * and refreshKeys to choose a light.
 */
#include "ZanjaraMain.h"
#include "LearnMenu.h"
#include "mixer/HistoryPanel.h"
#include "mixer/RandomDock.h"

// The header keys' actions and their 66 ms refresh from the engine.
namespace vesk::zanjara
{
namespace
{
const char* const kMidiTip = "MIDI: MIDI LEARN for the rig, and what is learned";
const char* const kMidiWaitingTip = "MIDI LEARN IS WAITING: click (or ESC) to cancel";

/** The label of the transaction at an index of the undo manager's list; empty when none. */
juce::String transactionName (const juce::UndoManager& undo, bool undone)
{
    // The one just undone is the first redo; the one just redone is the newest undo.
    return undone ? undo.getRedoDescription() : undo.getUndoDescription();
}
} // namespace

const char* MainComponent::midiTip (bool learnWaiting)
{
    return learnWaiting ? kMidiWaitingTip : kMidiTip;
}

void MainComponent::installHeaderActions()
{
    rigButton.onClick = [this] { showRigMenu(); };
    saveButton.onClick = [this] { saveRig (false); };
    addButton.onClick = [this] { showAddMenu(); };
    playButton.onClick = [this] { pressPlay (juce::ModifierKeys::getCurrentModifiers().isShiftDown()); };
    recButton.onClick = [this] { pressRec(); };
    randomKey.onClick = [this] { toggleRandom(); };
    resetKey.onClick = [this] { toggleReset(); };
    historyKey.onClick = [this] { toggleHistory(); };
    skinKey.onClick = [this] { showSkinMenu(); };
    midiKey.onClick = [this] { showMidiMenu(); };

    undoKey.onClick = [this]
    {
        // The step is undone before its name is read, because transactionName looks for it where
        // it lies afterwards.
        engine.undoManager.undo();
        say ("UNDO  |  " + ui::HistoryPanel::labelOf (transactionName (engine.undoManager, true)));
    };
    redoKey.onClick = [this]
    {
        engine.undoManager.redo();
        say ("REDO  |  " + ui::HistoryPanel::labelOf (transactionName (engine.undoManager, false)));
    };
}

void MainComponent::pressPlay (bool carryOn)
{
    auto& clock = engine.clock;
    if (clock.playing.load())
    {
        clock.playRequest.store (0);
        return;
    }
    // The locate is stored before the play request, so a reader that sees the request and then
    // looks at the locate finds it there. With carryOn no locate is made and the clock is only
    // asked to play.
    if (! carryOn)
        clock.locateRequest.store (0.0);
    clock.playRequest.store (1);
}

void MainComponent::endTakeOnNextBar()
{
    // The audio thread may end or start the take between two reads: the state moves only
    // by compare-and-exchange, and the text is said only when it moved.
    if (engine.stopTakeAtBar())
        say ("REC  |  ENDS ON THE NEXT BAR LINE");
    else if (engine.takeState.load() == 1)
        engine.cancelTake();
}

void MainComponent::pressRec()
{
    // State 0 arms a take, 1 is armed and is dropped again, 2 is recording and ends at a bar line.
    // In any other state, such as 3, a press does nothing.
    switch (engine.takeState.load())
    {
        case 0: engine.armTake (engine.takeFolder (juce::Time::getCurrentTime())); break;
        case 1: engine.cancelTake(); break;
        case 2: endTakeOnNextBar(); break;
        default: break;
    }
}

void MainComponent::refreshKeys()
{
    // Read once, so that the light and the text below agree even if the state moves in between.
    const int take = engine.takeState.load();
    // The light changes every 400 ms: at 1000 ms the division gives 2, even, so on; at 1300 ms it
    // gives 3, so off. State 2 is lit steadily, 1 and 3 blink.
    const bool blinkOn = (juce::Time::getMillisecondCounter() / 400) % 2 == 0;
    recButton.setColour (juce::TextButton::buttonOnColourId, getPalette (currentSkin()).p11);
    recButton.setToggleState (take == 2 || ((take == 1 || take == 3) && blinkOn), juce::dontSendNotification);

    juce::String recText ("REC");
    // Samples become bars of four quarters: 192000 samples at 48000 Hz are 4 s, at tempo 120 that
    // is 8 quarters, shown as 2.0. The jmax keeps a sample rate of 0 from being a divisor.
    if (take == 2 || take == 3)
        recText = juce::String ((double) engine.takeSamples.load() / juce::jmax (engine.sampleRate, 1.0)
                                    * engine.clock.tempo.load() / 60.0 / 4.0, 1);
    if (recButton.getButtonText() != recText)
        recButton.setButtonText (recText);

    const bool playing = engine.clock.playing.load();
    // The key's own toggle state remembers what was shown last, so light and text change together
    // and only on a transition.
    if (playing != playButton.getToggleState())
    {
        playButton.setToggleState (playing, juce::dontSendNotification);
        playButton.setButtonText (playing ? "STOP" : "PLAY");
    }

    undoKey.setEnabled (engine.undoManager.canUndo());
    redoKey.setEnabled (engine.undoManager.canRedo());

    if (randomDock != nullptr)
        randomDock->setOriginal (engine.randomOriginal.isValid(), engine.showingOriginal);

    const bool waiting = engine.learnTarget.isNotEmpty();
    if (waiting != midiKey.getToggleState())
    {
        midiKey.setToggleState (waiting, juce::dontSendNotification);
        midiKey.setTooltip (midiTip (waiting));
    }
}
} // namespace vesk::zanjara
