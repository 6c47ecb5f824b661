/*
 * Drives the main window's drop-down panels (random, reset, history) on a test engine and a
 * settings file in a scratch folder. Toggling one panel closes whichever is open, and a dock's
 * state goes to the settings when it closes and comes back from them when it opens. Closes asked
 * for from inside a panel are posted to the message loop, so the tests have to run that loop
 * before they look at the result.
 */
#include "support/Gui.h"
#include "support/ReadyEngine.h"
#include "support/TempFolder.h"
#include "mixer/HistoryPanel.h"
#include "mixer/RandomDock.h"
#include "window/ZanjaraMain.h"
#include <gtest/gtest.h>

using namespace vesk::zanjara;

namespace
{
class Docks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        settings = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("settings.xml"), options);
        hooks.settings = settings.get();
        window = std::make_unique<MainComponent> (ready.engine, hooks);
    }

    void TearDown() override
    {
        // The window was given a raw pointer to the settings and works on the engine, so it goes
        // while both are still there.
        window.reset();
        folder.deleteRecursively();
    }

    // Runs what the panels posted to the message loop.
    static void drainMessages()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    vesk::test::ReadyEngine ready;
    juce::File folder = vesk::test::uniqueTempFolder ("vesk-docks");
    std::unique_ptr<juce::PropertiesFile> settings;
    MainComponent::Hooks hooks;
    std::unique_ptr<MainComponent> window;
};
} // namespace

TEST_F (Docks, AtMostOnePanelIsOpenAndEachKeepsItsPlace)
{
    auto& w = *window;
    w.toggleRandom();
    ASSERT_NE (w.randomDock, nullptr);
    // The three panels share a right edge at x = 1158 and a top at y = 98: 598 + 560 here, 498 +
    // 660 for RESET and 838 + 320 for HISTORY.
    EXPECT_EQ (w.randomDock->getBounds(), juce::Rectangle<int> (598, 98, 560, 146));
    EXPECT_TRUE (w.randomKey.getToggleState());

    w.toggleReset();
    EXPECT_EQ (w.randomDock, nullptr);
    EXPECT_FALSE (w.randomKey.getToggleState());
    ASSERT_NE (w.resetDock, nullptr);
    EXPECT_EQ (w.resetDock->getBounds(), juce::Rectangle<int> (498, 98, 660, 146));
    EXPECT_FALSE (w.resetDock->amount.isVisible());
    // The state is the amount, a bar, then the ticked names. RESET hides its amount control but
    // still carries the 60.
    EXPECT_EQ (w.resetDock->getState(), "60|LEVELS GATES");

    w.toggleHistory();
    EXPECT_EQ (w.resetDock, nullptr);
    ASSERT_NE (w.history, nullptr);
    EXPECT_EQ (w.history->getBounds(), juce::Rectangle<int> (838, 98, 320, 400));

    w.showThanks();
    EXPECT_EQ (w.history, nullptr);
    EXPECT_FALSE (w.historyKey.getToggleState());
}

TEST_F (Docks, TheDocksStateLivesInTheSettings)
{
    auto& w = *window;
    w.toggleRandom();
    w.randomDock->setState ("35|LEVELS ROUTES");
    w.toggleRandom();
    EXPECT_EQ (settings->getValue ("random"), "35|LEVELS ROUTES");
    // Written to the file at once, not 3 s later.
    EXPECT_TRUE (folder.getChildFile ("settings.xml").loadFileAsString().contains ("35|LEVELS ROUTES"));

    w.toggleReset();
    w.resetDock->pick ({ "CLOCK" });
    w.toggleRandom();   // opening RANDOM closes RESET and keeps its state
    // The new pick replaces LEVELS GATES, while the amount stays at the 60 it started with.
    EXPECT_EQ (settings->getValue ("reset"), "60|CLOCK");
    EXPECT_EQ (w.randomDock->getState(), "35|LEVELS ROUTES");
}

TEST_F (Docks, CloseKeysAndEscCloseThroughTheMessageLoop)
{
    auto& w = *window;
    w.toggleRandom();
    vesk::test::click (*w.randomDock, w.randomDock->closeButton.getBounds().getCentre().toFloat());
    EXPECT_NE (w.randomDock, nullptr);   // not inside its own click
    drainMessages();
    EXPECT_EQ (w.randomDock, nullptr);

    w.toggleHistory();
    EXPECT_TRUE (vesk::test::press (*w.history, juce::KeyPress (juce::KeyPress::escapeKey)));
    drainMessages();
    EXPECT_EQ (w.history, nullptr);

    // A close posted by a panel that went meanwhile does nothing.
    w.toggleReset();
    // onClose only posts the close. The two toggles then remove this dock and build another before
    // the loop runs, so the post must notice that its own dock is gone.
    w.resetDock->onClose();
    w.toggleReset();
    w.toggleReset();   // open again
    drainMessages();
    EXPECT_NE (w.resetDock, nullptr) << "the stale close shut the newly opened dock";
}

TEST_F (Docks, RollResetAndTheOriginalKeyFromTheDocks)
{
    auto& w = *window;
    auto& engine = ready.engine;
    ProductInfo bell;
    ASSERT_TRUE (engine.maker.find ("VESK BELL", "VST3", bell));
    engine.addField (bell);
    // Clears the step that adding the field left behind, so the labels read below come from the
    // docks.
    engine.undoManager.clearUndoHistory();

    w.toggleRandom();
    w.randomDock->pick ({ "LEVELS" });
    w.randomDock->roll();
    EXPECT_TRUE (w.randomDock->message.startsWith ("ROLLED  LEVELS  ("));
    EXPECT_TRUE (vesk::test::lastLabel (engine.undoManager).startsWith ("RANDOM LEVELS ("));
    // Called by hand because the message loop isn't run here; this tick brings the dock's ORIGINAL
    // key up to date.
    w.timerCallback();
    EXPECT_TRUE (w.randomDock->originalButton.isVisible());
    w.randomDock->onOriginal();
    w.timerCallback();
    EXPECT_EQ (w.randomDock->originalButton.getButtonText(), "BACK TO RANDOM");

    w.toggleReset();
    w.resetDock->roll();
    EXPECT_EQ (w.resetDock->message, "RESET  LEVELS GATES  (UNDO TAKES IT BACK)");
    EXPECT_EQ (vesk::test::lastLabel (engine.undoManager), "RESET LEVELS GATES");
}
