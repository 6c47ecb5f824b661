/*
 * Checks the MIDI learn menu at three levels: the lines it offers for a target, what each chosen
 * result does to the engine, and whether clicks on the header keys open it. The engine carries the
 * state between menu and choice, namely the waiting learnTarget and the links in the rig tree,
 * while status texts gather in a list. Item ids tie the first two levels together: 1 arms, 2
 * forgets and 3 cancels.
 */
#include "support/Gui.h"
#include "support/ReadyEngine.h"
#include "window/LearnMenu.h"
#include "window/ZanjaraMain.h"
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::zanjara;

namespace
{
/** The menu's lines: a header as "# text", an item as "id text". */
juce::StringArray linesOf (const juce::PopupMenu& menu)
{
    // The iterator reads the items without showing the menu, so no display is needed. With the id
    // in the text, one comparison checks wording, order and result number together.
    juce::StringArray lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        lines.add (item.isSectionHeader ? "# " + item.text : juce::String (item.itemID) + " " + item.text);
    }
    return lines;
}

// ready must stay before engine, which is a reference into it. The status function appends to
// said, so a test clears said before it checks the texts of its next choice.
struct Learn : ::testing::Test
{
    void link (int channel, int cc, const juce::String& target) { test::addLink (engine, channel, cc, target); }

    int links (const juce::String& target) const
    {
        // A rig with no LEARN child gives an invalid tree, whose loop runs zero times, so the
        // answer is 0.
        int n = 0;
        for (const auto& l : engine.rigTree.getChildWithName (rig::LEARN))
            n += l[rig::target].toString() == target ? 1 : 0;
        return n;
    }

    test::ReadyEngine ready;
    Engine& engine = ready.engine;
    juce::StringArray said;
    std::function<void (const juce::String&)> status = [this] (const juce::String& t) { said.add (t); };
};

const char* const kLearnLine = "1 MIDI LEARN  -  then move a knob or fader on your controller";
} // namespace

TEST_F (Learn, TheMenuOffersWhatApplies)
{
    EXPECT_EQ (linesOf (learnMenu (engine, "play")), juce::StringArray ("# PLAY / STOP  |  MIDI", kLearnLine));

    // Two links of one target: the first one's numbers are shown.
    link (3, 21, "tempo");
    link (5, 40, "tempo");
    EXPECT_EQ (linesOf (learnMenu (engine, "tempo")),
               juce::StringArray ("# TEMPO  |  MIDI", kLearnLine, "2 FORGET MIDI  (CC 21, channel 3)"));

    // Any waiting learn, whatever its target, can be cancelled from here.
    engine.learnTarget = "rec";
    // FORGET is absent because both links belong to TEMPO, not to PLAY.
    EXPECT_EQ (linesOf (learnMenu (engine, "play")),
               juce::StringArray ("# PLAY / STOP  |  MIDI", kLearnLine, "3 CANCEL MIDI LEARN"));
}

TEST_F (Learn, ChoicesArmForgetAndCancel)
{
    learnChosen (engine, "play", engine.describeTarget ("play"), 1, status);
    EXPECT_EQ (engine.learnTarget, "play");
    // Arming another control replaces the waiting one; the next move binds it alone.
    learnChosen (engine, "tempo", engine.describeTarget ("tempo"), 1, status);
    EXPECT_EQ (engine.learnTarget, "tempo");
    EXPECT_EQ (said.joinIntoString ("/"), "MIDI LEARN  |  PLAY / STOP  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER/"
                                          "MIDI LEARN  |  TEMPO  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER");
    // One controller move makes the link and ends the waiting, so PLAY, armed first, gets nothing.
    engine.handleController (2, 30, 64);
    EXPECT_TRUE (engine.learnTarget.isEmpty());
    EXPECT_EQ (links ("tempo"), 1);
    EXPECT_EQ (links ("play"), 0);

    link (4, 50, "tempo");
    said.clear();
    learnChosen (engine, "tempo", engine.describeTarget ("tempo"), 2, status);
    // TEMPO had two links by now, the learned one and the one added above; a single choice removes
    // both.
    EXPECT_EQ (links ("tempo"), 0);
    EXPECT_EQ (said.joinIntoString ("/"), "MIDI  |  TEMPO  |  FORGOTTEN");

    // Cancelled from the PLAY key's menu while TEMPO waits.
    engine.learnTarget = "tempo";
    said.clear();
    learnChosen (engine, "play", engine.describeTarget ("play"), 3, status);
    EXPECT_TRUE (engine.learnTarget.isEmpty());
    EXPECT_EQ (said.joinIntoString ("/"), "MIDI LEARN  |  CANCELLED");

    // Dismissed or unknown: nothing.
    engine.learnTarget = "rec";
    said.clear();
    // 0 is what JUCE reports for a dismissed menu; the other numbers match no item id. REC's
    // waiting learn must survive them all.
    for (const int result : { 0, 4, -1, 99 })
        learnChosen (engine, "play", engine.describeTarget ("play"), result, status);
    EXPECT_EQ (engine.learnTarget, "rec");
    EXPECT_TRUE (said.isEmpty());

    // Without a status function the engine still hears every choice.
    learnChosen (engine, "master", engine.describeTarget ("master"), 1, {});
    EXPECT_EQ (engine.learnTarget, "master");
    learnChosen (engine, "master", engine.describeTarget ("master"), 3, nullptr);
    EXPECT_TRUE (engine.learnTarget.isEmpty());
}

TEST_F (Learn, PopupClicksOnTheHeaderKeysOpenTheMenu)
{
    VESK_NEEDS_DISPLAY();

    MainComponent main (engine, {});
    main.addToDesktop (0);
    main.setVisible (true);
    int plays = 0;
    main.playButton.onClick = [&plays] { ++plays; };

    // Bounds are in the parent's coordinates and the keys sit directly in content, so this is a
    // point to click on there.
    const auto centre = [] (juce::Component& c) { return c.getBounds().getCentre().toFloat(); };
    struct Case
    {
        const char* how;
        juce::Component& key;
        bool ctrl;
    };
    const Case cases[] = { { "right button on PLAY", main.playButton, false }, { "ctrl-click on PLAY", main.playButton, true },
                           { "ctrl-click on REC", main.recButton, true }, { "right button on the tempo", main.tempoField, false },
                           { "ctrl-click on the tempo", main.tempoField, true } };
    for (const auto& c : cases)
    {
        if (c.ctrl)
            test::ctrlClick (main.content, centre (c.key));
        else
            test::rightClick (main.content, centre (c.key));
        // Dismissing answers whether a menu was open.
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << c.how;
        // The closing of a menu is finished by messages, so the loop runs briefly before the next
        // click opens another.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    EXPECT_EQ (plays, 0);

    // A plain click is PLAY's own.
    test::click (main.content, centre (main.playButton));
    EXPECT_EQ (plays, 1);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    main.removeFromDesktop();
}
