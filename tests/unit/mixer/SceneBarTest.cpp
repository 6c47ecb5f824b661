/*
 * Checks the row of scene keys and the arrival key over an engine with one field, whose level
 * shows which scene is in force. Scenes are stored at different levels, and a call must bring the
 * stored level back at once, on the next bar line or as a crossing. Two clocks are at work:
 * playing blocks moves the transport in beats, while a settable millisecond counter drives the
 * crossing. After moving either, a test calls timerCallback so that the waiting scene can go on.
 */
#include "look/LookAndFeel.h"
#include "mixer/SceneBar.h"
#include "support/OnScreen.h"
#include "support/ReadyEngine.h"
#include <gtest/gtest.h>
#include <limits>

using namespace vesk;
using namespace vesk::test;
using zanjara::ui::SceneBar;
namespace rig = zanjara::rig;

namespace
{
// Key 0 is the arrival key, which spans x 358 to 450. Scene keys are 32 wide and 36 apart from x
// 62: key 3 gives 78 + 36 * 2 = 150, the middle of 134 to 166.
juce::Point<float> keyCentre (int n) { return n == 0 ? juce::Point<float> (400.0f, 11.0f) : juce::Point<float> (78.0f + 36.0f * (float) (n - 1), 11.0f); }

struct Entry
{
    int id;
    juce::String text;
    bool enabled, ticked;
};

// Lists a menu without opening it. Separators and headings get the marker ids -100 and -50 and
// count as entries, so the expected sizes include them.
std::vector<Entry> entries (const juce::PopupMenu& menu)
{
    std::vector<Entry> out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        out.push_back ({ i.isSeparator ? -100 : i.isSectionHeader ? -50 : i.itemID, i.text, i.isEnabled, i.isTicked });
    }
    return out;
}

// Allows 3 steps per channel for rounding in the blends, and leaves alpha out.
bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 3 && std::abs (a.getGreen() - b.getGreen()) <= 3
           && std::abs (a.getBlue() - b.getBlue()) <= 3;
}
} // namespace

/** The scene bar at its place in the window (450 by 22) over an engine with one field. */
struct Scenes : ::testing::Test, ReadyEngine
{
    // The history is cleared once the field is in, so labels() starts empty. With msNow reading
    // the now member, a crossing advances by exactly what a test adds to it.
    Scenes()
    {
        ProductInfo info;
        maker.find ("VESK BELL", "VST3", info);
        bell = engine.addField (info);
        engine.sync();
        engine.undoManager.clearUndoHistory();
        engine.onStatus = [this] (const juce::String& t) { said.add (t); };
        engine.msNow = [this] { return now; };
        bar.setBounds (0, 0, 450, 22);
        bar.setLookAndFeel (&look);
    }

    // The skin is global and the drawing test changes it, so it is put back for the tests that
    // follow.
    ~Scenes() override
    {
        bar.setLookAndFeel (nullptr);
        zanjara::currentSkin() = zanjara::ZANJARA;
    }

    double level() { return engine.field (bell)[rig::level]; }

    /** Plays blocks until the transport stands past a beat. */
    void playTo (double beat)
    {
        // Playing goes in blocks of 512 samples, so the stop can come up to a block late. The
        // guard ends the loop if the transport stands still.
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int guard = 0; engine.clock.position.load() < beat && guard < 100000; ++guard)
        {
            buffer.clear();
            engine.processBlock (buffer, midi);
        }
    }

    // Newest step first, as JUCE lists them. Each description is cut at its first \x1f, and one
    // without it is kept whole.
    juce::StringArray labels() const
    {
        juce::StringArray l;
        for (const auto& d : engine.undoManager.getUndoDescriptions())
            l.add (d.upToFirstOccurrenceOf ("\x1f", false, false));
        return l;
    }

    zanjara::LookAndFeel look;
    // Its messages go to the same list as the engine's status, so the last entry is the latest
    // line from either.
    SceneBar bar { engine, [this] (const juce::String& t) { said.add (t); } };
    juce::String bell;
    juce::StringArray said;
    double now = 1000.0;
};

TEST_F (Scenes, KeysAndArrivalWords)
{
    // A key owns its left edge but not its right: key 1 covers 62 up to 94, and the 4 px up to 98
    // belong to no key. In height, 21 hits and 22 misses.
    const struct
    {
        float x, y;
        int key;
    } hits[] = { { 10, 5, -1 },  { 62, 5, 1 },   { 93.9f, 5, 1 }, { 94, 5, -1 },  { 97.5f, 5, -1 }, { 98, 5, 2 },
                 { 314, 5, 8 },  { 345.9f, 5, 8 }, { 346, 5, -1 }, { 357, 5, -1 }, { 358, 5, 0 },    { 449, 21, 0 },
                 { 450, 5, -1 }, { 70, -1, -1 }, { 70, 22, -1 } };
    for (const auto& h : hits)
        EXPECT_EQ (bar.keyAt ({ h.x, h.y }), h.key) << h.x << ", " << h.y;

    // Finite values below 0 mean at once. NaN and both infinities read NEXT BAR, so minus infinity
    // isn't treated as a negative number. Large counts stop at 1000.
    const struct
    {
        double bars;
        const char* word;
    } words[] = { { -1, "NOW" },          { -0.5, "NOW" },           { 0, "NEXT BAR" },       { 1, "CROSS 1 BAR" },
                  { 2, "CROSS 2 BARS" }, { 3, "CROSS 3 BARS" },     { 8, "CROSS 8 BARS" },   { 1.5, "CROSS 1 BARS" },
                  { std::nan (""), "NEXT BAR" }, { 1e12, "CROSS 1000 BARS" },
                  { std::numeric_limits<double>::infinity(), "NEXT BAR" }, { -std::numeric_limits<double>::infinity(), "NEXT BAR" } };
    for (const auto& w : words)
        EXPECT_EQ (SceneBar::arriveWord (w.bars), juce::String (w.word)) << w.bars;
}

TEST_F (Scenes, StoredAndRecalledNowOnTheNextBarAndOverBars)
{
    VESK_NEEDS_DISPLAY();
    OnScreen screen (bar);

    // An empty key stores; a stored one calls.
    screen.click (bar, keyCentre (1));
    EXPECT_TRUE (engine.hasScene (1));
    // Scene 1 holds level 1.0 and scene 2 will hold 0.2, so the level tells which one is in force.
    engine.setFieldLevel (bell, 0.2f, true);
    screen.click (bar, keyCentre (2));
    EXPECT_EQ (labels(), juce::StringArray ({ "STORE SCENE 2", "BELL LEVEL", "STORE SCENE 1" }));

    // NOW: at once, one step.
    bar.sceneChosen (1, 2);
    // The second argument of sceneChosen is a menu item id: 2 calls at once, 3 waits for the bar
    // line.
    EXPECT_DOUBLE_EQ (level(), 1.0);
    EXPECT_EQ (engine.currentScene, 1);
    EXPECT_EQ (labels()[0], "SCENE 1");

    // With the transport running, NEXT BAR waits for the bar line.
    engine.clock.playRequest.store (1);
    // A bar is 4 beats here, so a call made at 1.5 has to wait for beat 4, and at 3.9 the level
    // must not have moved.
    playTo (1.5);
    bar.sceneChosen (2, 3);
    // The key comes first, then the scene's name, which is also SCENE 2 until it is renamed.
    EXPECT_EQ (said.strings.getLast(), "SCENE 2  |  SCENE 2  |  ON THE NEXT BAR");
    engine.timerCallback();
    EXPECT_DOUBLE_EQ (level(), 1.0);
    EXPECT_EQ (engine.pendingScene, 2);
    playTo (3.9);
    engine.timerCallback();
    EXPECT_DOUBLE_EQ (level(), 1.0);
    playTo (4.0);
    engine.timerCallback();
    EXPECT_NEAR (level(), 0.2, 1e-6);
    EXPECT_EQ (engine.pendingScene, 0);
    EXPECT_EQ (engine.currentScene, 2);

    // CROSS 1 BAR, chosen without an undo step, then a plain click: the next bar line, then 4 beats.
    const int steps = engine.undoManager.getUndoDescriptions().size();
    bar.arriveChosen (3);
    EXPECT_DOUBLE_EQ ((double) engine.rigTree[rig::sceneBars], 1.0);
    EXPECT_EQ (engine.undoManager.getUndoDescriptions().size(), steps);
    // Beat 5 lies in the second bar, so the crossing can't start before beat 8.
    playTo (5.0);
    screen.click (bar, keyCentre (1));
    EXPECT_EQ (said.strings.getLast(), "SCENE 1  |  SCENE 1  |  CROSSING OVER 1 BAR");
    engine.timerCallback();
    EXPECT_NEAR (level(), 0.2, 1e-6) << "waits for bar 3";
    playTo (8.0);
    engine.timerCallback();   // the crossing starts on the bar line
    now += 1000.0;            // two beats at 120 BPM: half way
    engine.timerCallback();
    EXPECT_NEAR (engine.sceneProgress, 0.5f, 1e-6f);
    // The blend is a straight line: 0.2 + 0.5 * (1.0 - 0.2) = 0.6.
    EXPECT_NEAR (level(), 0.6, 1e-3);
    EXPECT_EQ (engine.undoManager.getUndoDescriptions().size(), steps) << "the blend itself writes no step";
    now += 1000.0;
    engine.timerCallback();
    EXPECT_DOUBLE_EQ (level(), 1.0);
    EXPECT_EQ (engine.currentScene, 1);
    EXPECT_EQ (labels()[0], "SCENE 1");
    // The one step appears when the crossing ends, and its undo goes back to the level before the
    // first tick, not to a blended one.
    EXPECT_EQ (engine.undoManager.getUndoDescriptions().size(), steps + 1);
    engine.undoManager.undo();
    EXPECT_NEAR (level(), 0.2, 1e-6) << "one undo takes the whole crossing back";
}

TEST_F (Scenes, ClicksWithModifiersAndTheMenus)
{
    VESK_NEEDS_DISPLAY();
    OnScreen screen (bar);
    // Scene 3 holds 1.0 while the mix stands at 0.5. A stray call would show as a pending scene, a
    // stray store as an undo step.
    engine.storeScene (3);
    engine.setFieldLevel (bell, 0.5f, true);
    engine.undoManager.clearUndoHistory();

    // Right-click and ctrl-click open the scene menu and never store or call; the ARRIVE key opens its menu.
    screen.rightClick (bar, keyCentre (3));
    EXPECT_TRUE (OnScreen::menuWasOpen());
    screen.ctrlClick (bar, keyCentre (3));
    EXPECT_TRUE (OnScreen::menuWasOpen());
    screen.ctrlClick (bar, keyCentre (0));
    EXPECT_TRUE (OnScreen::menuWasOpen());
    EXPECT_EQ (engine.pendingScene, 0);
    EXPECT_FALSE (engine.undoManager.canUndo());

    // SHIFT-click stores over a stored key.
    screen.click (bar, keyCentre (3), juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (labels(), juce::StringArray ({ "STORE SCENE 3" }));

    // A plain click calls with the rig's arrival: crossing 4 bars here.
    engine.rigTree.setProperty (rig::sceneBars, 4.0, nullptr);
    engine.setFieldLevel (bell, 0.9f, true);
    screen.click (bar, keyCentre (3));
    // The click only queues the crossing, so the level still reads 0.9 right after it.
    EXPECT_EQ (engine.pendingScene, 3);
    EXPECT_NEAR (level(), 0.9, 1e-6);

    // Hovering: a key's tooltip; the gap between keys keeps the last one and lights nothing.
    screen.send (bar, keyCentre (5), {});
    EXPECT_EQ (bar.getTooltip(), "SCENE 5 is empty. Click: store the rig's mix here (levels, pans, ON, gates, master)");
    screen.send (bar, keyCentre (3), {});
    EXPECT_EQ (bar.hovered, 3);
    EXPECT_EQ (bar.getTooltip(), "SCENE 3: SCENE 3. Click: call it (CROSS 4 BARS). SHIFT-click: store over it. Right-click: more");
    // x 95 falls between key 1, which ends at 94, and key 2, which starts at 98.
    screen.send (bar, { 95.0f, 11.0f }, {});
    EXPECT_EQ (bar.hovered, -1);
    EXPECT_TRUE (bar.getTooltip().startsWith ("SCENE 3: "));
}

TEST_F (Scenes, MenusNameClearAndLearn)
{
    // An empty key offers nothing to call, name or clear, just storing and MIDI learn.
    const auto empty = entries (bar.sceneMenu (5));
    ASSERT_EQ (empty.size(), 5u);
    EXPECT_EQ (empty[0].text, "SCENE 5");
    EXPECT_EQ (empty[1].id, 1);
    EXPECT_EQ (empty[1].text, "STORE THE MIX HERE");
    EXPECT_EQ (empty[2].id, -100);
    EXPECT_EQ (empty[3].text, "MIDI LEARN  -  A BUTTON CALLS SCENE 5");
    EXPECT_EQ (empty[4].text, "(PROGRAM CHANGE 5 FROM ANY MIDI IN CALLS IT TOO)");
    EXPECT_FALSE (empty[4].enabled);

    engine.storeScene (5);
    const auto stored = entries (bar.sceneMenu (5));
    ASSERT_EQ (stored.size(), 10u);
    EXPECT_EQ (stored[0].text, "SCENE 5  |  SCENE 5");
    EXPECT_EQ (stored[1].text, "STORE OVER IT (THE MIX AS IT IS NOW)");
    // The rig stands at NEXT BAR here, as the tick check below shows, so the crossing item falls
    // back to 4 bars.
    EXPECT_EQ (stored[4].text, "CALL IT CROSSING 4 BARS");

    // The arrival menu ticks exactly the rig's choice; a value from a file that no item has ticks none.
    auto ticked = [this]
    {
        // The menu is built anew on each call, so the ticks reflect the rig at that moment.
        juce::StringArray t;
        for (const auto& e : entries (bar.arriveMenu()))
            if (e.ticked)
                t.add (e.text);
        return t;
    };
    EXPECT_EQ (ticked(), juce::StringArray ("NEXT BAR"));
    bar.arriveChosen (6);
    EXPECT_EQ (ticked(), juce::StringArray ("CROSS 8 BARS"));
    engine.rigTree.setProperty (rig::sceneBars, 3.0, nullptr);
    EXPECT_TRUE (ticked().isEmpty());
    bar.arriveChosen (0);
    EXPECT_DOUBLE_EQ ((double) engine.rigTree[rig::sceneBars], 3.0) << "a dismissed menu changes nothing";

    engine.undoManager.clearUndoHistory();
    // Names are trimmed and put in capitals. A blank name, or a name for an empty key, is dropped
    // without an undo step.
    bar.nameChosen (5, "  verse one ");
    EXPECT_EQ (engine.sceneName (5), "VERSE ONE");
    EXPECT_EQ (labels(), juce::StringArray ({ "NAME SCENE 5" }));
    bar.nameChosen (5, "   ");
    bar.nameChosen (6, "nowhere");
    EXPECT_EQ (engine.sceneName (5), "VERSE ONE");
    EXPECT_FALSE (engine.hasScene (6)) << "naming never makes a scene";

    bar.sceneChosen (5, 6);
    EXPECT_FALSE (engine.hasScene (5));
    EXPECT_EQ (labels()[0], "CLEAR SCENE 5");
    bar.sceneChosen (5, 6);
    EXPECT_EQ (engine.undoManager.getUndoDescriptions().size(), 2) << "clearing an empty key does nothing";
    engine.undoManager.undo();
    // Undoing the clear brings back the scene together with its name.
    EXPECT_EQ (engine.sceneName (5), "VERSE ONE");

    // Key 4 holds no scene: learning is tied to the key's number and can come before storing.
    bar.sceneChosen (4, 7);
    EXPECT_EQ (engine.learnTarget, "scene:4");
    EXPECT_EQ (said.strings.getLast(), "MIDI LEARN  |  SCENE 4  |  PRESS A BUTTON ON YOUR CONTROLLER");
}

TEST_F (Scenes, TheNameDialog)
{
    VESK_NEEDS_DISPLAY();
    OnScreen screen (bar);
    engine.storeScene (2);
    bar.sceneChosen (2, 5);
    // sceneChosen returns while the dialog is still open, so the test can find it as the current
    // modal component and type into it.
    auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "NAME SCENE 2");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "SCENE 2");
    dialog->getTextEditor ("name")->setText (" chorus ");
    EXPECT_TRUE (press (*dialog->getTextEditor ("name"), juce::KeyPress (juce::KeyPress::returnKey)));
    // JUCE reports the end of a modal state asynchronously, so the new name can be read only after
    // this.
    OnScreen::settle();
    EXPECT_EQ (engine.sceneName (2), "CHORUS");
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (Scenes, KeysDrawnInBothSkins)
{
    engine.storeScene (2);
    engine.storeScene (4);   // the current scene
    // Key 1 spans x 62 to 94. At 0.5 the fill ends near 62 + 16 = 78, between the samples at 76
    // and 79. At 0.05 that would be 62 + 1.6 and at 0 nothing, yet pixel 64 must be filled: a
    // pending call keeps a minimum width.
    const struct
    {
        float progress;
        int filledTo, emptyFrom;   // x of the last filled pixel and the first empty one inside key 1
    } fills[] = { { 0.05f, 64, 66 }, { 0.5f, 76, 79 }, { 0.0f, 64, 66 } };

    for (auto skin : { zanjara::VESK, zanjara::ZANJARA })
    {
        zanjara::currentSkin() = skin;
        const auto& c = zanjara::getPalette (skin);
        // 0x8c of 255 lays p9 at about 55 % over the key's p3; the current scene's key uses 0xd9,
        // about 85 %.
        const auto fill = c.p3.overlaidWith (c.p9.withAlpha ((juce::uint8) 0x8c));
        for (const auto& f : fills)
        {
            engine.pendingScene = 1;
            engine.sceneProgress = f.progress;
            const auto shot = snapshot (bar);
            EXPECT_TRUE (near (shot.getPixelAt (f.filledTo, 16), fill)) << f.progress;
            EXPECT_TRUE (near (shot.getPixelAt (f.emptyFrom, 16), c.p3)) << f.progress;
        }
        engine.pendingScene = 0;
        const auto shot = snapshot (bar);
        EXPECT_TRUE (near (shot.getPixelAt (62 + 3 * 36 + 4, 4), c.p3.overlaidWith (c.p9.withAlpha ((juce::uint8) 0xd9))))
            << "the current scene's key is filled";
        // The outline's inner half-pixel row over the key's fill.
        EXPECT_TRUE (near (shot.getPixelAt (62 + 36 + 15, 1), c.p3.interpolatedWith (c.p9, 0.5f))) << "a stored key's outline";
        // Key 3 starts at 62 + 2 * 36 = 134 and was not stored, so its outline takes p2 where key
        // 2's takes p9.
        EXPECT_TRUE (near (shot.getPixelAt (62 + 2 * 36 + 15, 1), c.p3.interpolatedWith (c.p2, 0.5f))) << "an empty key's outline";
    }
}
