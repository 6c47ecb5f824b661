/*
 * Exercises the main window against a ready engine and reads the outcome back from component
 * bounds, visible state, the rig tree and rendered pixels. Clicks on tabs and credits go in
 * through the content component at canvas points, so they also test which component lies there.
 * Changes to the rig tree must show in the header at once, with no message loop in between. The
 * skin is global state that the drawing reads, so the fixture puts it back after each test. Bar
 * text, status expiry and dock bounds are checked from tables without a window.
 */
#include "look/Legible.h"
#include "look/Wordmark.h"
#include "mixer/MixerView.h"
#include "mixer/SceneBar.h"
#include "pages/DitchView.h"
#include "pages/GatesView.h"
#include "pages/RiverView.h"
#include "support/Gui.h"
#include "support/ReadyEngine.h"
#include "window/ZanjaraMain.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace vesk;
using namespace vesk::zanjara;

namespace
{
// Compares red, green and blue separately and leaves alpha out. The channels are bytes but
// subtract as int, so a negative difference survives until abs: 10 against 13 gives 3, which a
// tolerance of 3 accepts.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** How many pixels of the area lie within tolerance of the colour. */
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    // getRight() and getBottom() lie one past the area, so { 200, 49, 780, 13 } covers x 200 to
    // 979 and y 49 to 61.
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (image.getPixelAt (x, y), colour, tolerance))
                ++count;
    return count;
}

/** Whether two snapshots differ anywhere inside the area. */
bool differIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return true;
    return false;
}

juce::Point<float> centreOf (const juce::Component& c)
{
    return c.getBounds().getCentre().toFloat();
}

// Members are destroyed in reverse order, so the window goes before the engine it was given; keep
// main last.
struct Window : ::testing::Test
{
    // currentSkin() returns a reference to a shared value that tests change. Resetting it here
    // also covers a test that an ASSERT ended early.
    ~Window() override { currentSkin() = ZANJARA; }

    test::ReadyEngine ready;
    Engine& engine = ready.engine;
    MainComponent main { engine, {} };
};

const Skin kSkins[] = { ZANJARA, VESK };
} // namespace

TEST_F (Window, HeaderTabsAndPagesLieAtTheirCanvasPlaces)
{
    // The wordmark's units are scaled by 15/48, 16.5 is added and the sum is rounded up to whole
    // pixels. The places from RIG to REC all hang on m, so a change to the mark moves these keys
    // together.
    const int m = (int) std::ceil ((mark::wordUnits ("VESK") + mark::wordUnits ("HOST")) * 15.0f / 48.0f + 16.5f);
    const int rigRight = m + 44 + 230;
    // Adds SAVE, 54 wide after a gap of 8, and + ADD, 62 wide after a gap of 6, then a gap of 18:
    // the tempo starts 148 right of RIG's end.
    const int tempoX = rigRight + 8 + 54 + 6 + 62 + 18;
    struct Case
    {
        const char* what;
        juce::Component& component;
        juce::Rectangle<int> bounds;
    };
    // From RANDOM on the places are fixed: the square keys repeat every 32 pixels and the tabs
    // every 150, so tab 3 starts at 18 + 3 * 150 = 468. THE DITCH fills the page area, while the
    // other three pages stand 8 inside it on each side, 1144 - 16 = 1128 wide.
    const Case cases[] = {
        { "credits spot", main.nameSpot, { 18, 12, m + 8, 32 } },
        { "RIG", main.rigButton, { m + 44, 14, 230, 30 } },
        { "SAVE", main.saveButton, { rigRight + 8, 17, 54, 24 } },
        { "+ ADD", main.addButton, { rigRight + 68, 17, 62, 24 } },
        { "tempo", main.tempoField, { tempoX, 15, 96, 28 } },
        { "PLAY", main.playButton, { tempoX + 104, 17, 60, 24 } },
        { "REC", main.recButton, { tempoX + 170, 17, 50, 24 } },
        { "RANDOM", main.randomKey, { 938, 15, 28, 28 } },
        { "UNDO", main.undoKey, { 970, 15, 28, 28 } },
        { "REDO", main.redoKey, { 1002, 15, 28, 28 } },
        { "HISTORY", main.historyKey, { 1034, 15, 28, 28 } },
        { "RESET", main.resetKey, { 1066, 15, 28, 28 } },
        { "MIDI", main.midiKey, { 1098, 15, 28, 28 } },
        { "SKIN", main.skinKey, { 1130, 15, 28, 28 } },
        { "tab 0", main.tabs[0], { 18, 68, 142, 22 } },
        { "tab 3", main.tabs[3], { 468, 68, 142, 22 } },
        { "scene bar", *main.sceneBar, { 708, 68, 450, 22 } },
        { "THE DITCH", *main.ditch, { 18, 96, 1144, 608 } },
        { "THE GATES", *main.gates, { 26, 104, 1128, 592 } },
        { "THE RIVER", *main.river, { 26, 104, 1128, 592 } },
        { "THE MIXER", *main.mixer, { 26, 104, 1128, 592 } },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.component.getBounds(), c.bounds) << c.what;
        EXPECT_EQ (c.component.getParentComponent(), &main.content) << c.what;
    }
    EXPECT_EQ (main.pageArea, juce::Rectangle<int> (18, 96, 1144, 608));
    // Only content is a direct child of the window, so one transform on it scales the whole
    // canvas. The tooltip window stands apart, as its null parent below shows.
    EXPECT_EQ (main.getNumChildComponents(), 1);

    // A user's press at each key's middle reaches that key.
    for (auto* key : std::initializer_list<juce::Component*> { &main.rigButton, &main.playButton, &main.recButton,
                                                               &main.tabs[2], &main.midiKey, &main.skinKey })
        EXPECT_EQ (test::componentAt (main.content, centreOf (*key)), key) << key->getName();

    // Texts and names as the header shows them.
    EXPECT_EQ (main.saveButton.getButtonText(), "SAVE");
    EXPECT_EQ (main.addButton.getButtonText(), "+ ADD");
    EXPECT_EQ (main.playButton.getButtonText(), "PLAY");
    EXPECT_EQ (main.recButton.getButtonText(), "REC");
    EXPECT_EQ (main.tabs[0].getButtonText(), "01  THE DITCH");
    EXPECT_EQ (main.tabs[3].getButtonText(), "04  THE MIXER");
    EXPECT_EQ (main.undoKey.getName(), "UNDO (ctrl-Z)");
    EXPECT_EQ (main.undoKey.getTooltip(), "UNDO (ctrl-Z)");
    EXPECT_EQ (main.redoKey.getName(), "REDO (ctrl-shift-Z)");
    EXPECT_EQ (main.saveButton.getTooltip(), "SAVE the rig (ctrl-S)");
    EXPECT_EQ (main.skinKey.getName(), "skin");
    EXPECT_EQ (main.nameSpot.getTooltip(), "THANK YOU: the people behind this");
    EXPECT_EQ (main.tooltipWindow.getName(), "tooltip");
    EXPECT_EQ (main.tooltipWindow.getParentComponent(), nullptr);
}

TEST (WindowDocks, AsTallAsTheirRowsOfChips)
{
    struct Case
    {
        bool reset;
        int chips;
        juce::Rectangle<int> bounds;
    };
    // The height is 116 plus 30 for each started row. A row holds 6 chips, or 8 with reset set: 13
    // chips make three rows and 116 + 90 = 206. With no chips only the 116 is left. Both widths
    // end at x 1158, so the wider dock grows to the left.
    const Case cases[] = { { false, 1, { 598, 98, 560, 146 } }, { false, 6, { 598, 98, 560, 146 } },
                           { false, 7, { 598, 98, 560, 176 } }, { false, 13, { 598, 98, 560, 206 } },
                           { true, 8, { 498, 98, 660, 146 } }, { true, 9, { 498, 98, 660, 176 } },
                           { true, 0, { 498, 98, 660, 116 } } };
    for (const auto& c : cases)
        EXPECT_EQ (MainComponent::dockBounds (c.reset, c.chips), c.bounds) << c.reset << " " << c.chips;
}

TEST_F (Window, TheCanvasScalesUniformlyAndCentresWithoutALayout)
{
    struct Case
    {
        int w, h;
        float scale, dx, dy;
    };
    // The scale is the smaller of w / 1180 and h / 720, and the spare room is halved. At 2360 x
    // 720 that is min (2, 1) = 1 and (2360 - 1180) / 2 = 590 on the left; at 1180 x 1440 the spare
    // 720 puts 360 above.
    const Case cases[] = { { 1180, 720, 1.0f, 0, 0 }, { 2360, 720, 1.0f, 590, 0 }, { 590, 360, 0.5f, 0, 0 },
                           { 1180, 1440, 1.0f, 0, 360 }, { 1770, 1080, 1.5f, 0, 0 } };
    const auto playBefore = main.playButton.getBounds();
    for (const auto& c : cases)
    {
        main.setSize (c.w, c.h);
        const auto t = main.content.getTransform();
        EXPECT_FLOAT_EQ (t.mat00, c.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ (t.mat11, c.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ (t.mat02, c.dx) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ (t.mat12, c.dy) << c.w << "x" << c.h;
        // Only the transform changes: the canvas keeps its own bounds at every window size, so its
        // children need no new places.
        EXPECT_EQ (main.content.getBounds(), juce::Rectangle<int> (0, 0, 1180, 720));
        EXPECT_EQ (main.playButton.getBounds(), playBefore);
    }

    // The margins of a wide window are the window colour; the canvas starts at 590.
    for (const auto skin : kSkins)
    {
        currentSkin() = skin;
        const auto& p = getPalette (skin);
        main.setSize (2360, 720);
        const auto shot = test::snapshot (main);
        EXPECT_EQ (shot.getPixelAt (10, 360), p.p0.withAlpha (1.0f)) << skin;
        EXPECT_EQ (shot.getPixelAt (2350, 700), p.p0.withAlpha (1.0f)) << skin;
        // Window pixel 592 is canvas x 2, just below the top of the gradient, so the colour may
        // lie a shade off the end value; hence the tolerance of 3.
        EXPECT_TRUE (near (shot.getPixelAt (592, 1), p.p0.brighter (0.06f), 3)) << skin;
    }
}

TEST_F (Window, TabsSwitchPagesAndNeverToggleThemselves)
{
    // One letter for each visible page, so a page left showing behind another gives two letters
    // and fails.
    const auto shown = [this]
    {
        return juce::String (main.ditch->isVisible() ? "D" : "") + (main.gates->isVisible() ? "G" : "")
               + (main.river->isVisible() ? "R" : "") + (main.mixer->isVisible() ? "M" : "");
    };
    const auto toggles = [this]
    {
        juce::String t;
        for (auto& tab : main.tabs)
            t << (tab.getToggleState() ? "1" : "0");
        return t;
    };
    EXPECT_EQ (main.page, MainComponent::ditchPage);
    EXPECT_EQ (shown(), "D");
    EXPECT_EQ (toggles(), "1000");
    EXPECT_TRUE (main.sceneBar->isVisible());

    struct Case
    {
        int tab;
        const char* shown;
        const char* toggles;
    };
    // The last click is on the tab already shown: it stays on.
    const Case cases[] = { { 2, "R", "0010" }, { 1, "G", "0100" }, { 3, "M", "0001" }, { 0, "D", "1000" }, { 0, "D", "1000" } };
    for (const auto& c : cases)
    {
        test::click (main.content, centreOf (main.tabs[(size_t) c.tab]));
        EXPECT_EQ ((int) main.page, c.tab);
        EXPECT_EQ (shown(), c.shown) << "tab " << c.tab;
        EXPECT_EQ (toggles(), c.toggles) << "tab " << c.tab;
    }
}

TEST_F (Window, HeaderFollowsTheRig)
{
    // Written straight into the tree, without an engine setter or an undo step, so the header
    // passes only by following the tree.
    engine.rigTree.setProperty (rig::name, "night water", nullptr);
    EXPECT_EQ (main.rigButton.getButtonText(), "RIG:  NIGHT WATER");

    engine.setTempo (97.5, true);
    EXPECT_DOUBLE_EQ (main.tempoField.value, 97.5);

    // A drag in progress keeps its own value.
    main.tempoField.dragging = true;
    engine.setTempo (140.0, true);
    EXPECT_DOUBLE_EQ (main.tempoField.value, 97.5);
    main.tempoField.dragging = false;

    // A tempo from a file shows within 30 ... 300, one that is no number at 120, as it plays.
    const struct
    {
        const char* text;
        double shown;
    } tempos[] = { { "nan", 120.0 }, { "inf", 120.0 }, { "-inf", 120.0 }, { "-5", 30.0 }, { "1e9", 300.0 }, { "96.5", 96.5 } };
    for (const auto& t : tempos)
    {
        engine.rigTree.setProperty (rig::tempo, t.text, nullptr);
        EXPECT_DOUBLE_EQ (main.tempoField.value, t.shown) << t.text;
    }

    engine.rigTree.setProperty (rig::follow, "Clock In", nullptr);
    EXPECT_FALSE (main.tempoField.isEnabled());
    EXPECT_EQ (main.tempoField.getTooltip(), "TEMPO: following Clock In's clock (THE RIVER > THE RIG'S OWN CLOCK takes it back)");
    engine.rigTree.setProperty (rig::follow, "", nullptr);
    EXPECT_TRUE (main.tempoField.isEnabled());
    EXPECT_TRUE (main.tempoField.getTooltip().startsWith ("TEMPO for the whole rig"));

    // A rig with no name at all.
    engine.rigTree.removeProperty (rig::name, nullptr);
    EXPECT_EQ (main.rigButton.getButtonText(), "RIG:  ");
}

TEST_F (Window, EachTempoGestureIsOneUndoStepOnTheRig)
{
    // Makes the entries count from zero, so the numbers below are this test's own gestures.
    engine.undoManager.clearUndoHistory();
    auto& tempo = main.tempoField;
    const auto tempoOfRig = [this] { return (double) engine.rigTree.getProperty (rig::tempo, 120.0); };

    // Up 40 pixels in four moves: 10 BPM, one step.
    test::drag (tempo, { 48, 14 }, { { 48, 4 }, { 48, -6 }, { 48, -16 }, { 48, -26 } });
    EXPECT_DOUBLE_EQ (tempoOfRig(), 130.0);
    EXPECT_EQ (test::entries (engine.undoManager), 1);
    EXPECT_EQ (test::lastLabel (engine.undoManager), "TEMPO");

    // The wheel's 0.25 adds 1 BPM and the double-click returns to 120; each is its own step, which
    // makes three with the drag. The undo then takes back just the double-click and lands on 131,
    // and the field follows.
    test::wheel (tempo, { 48, 14 }, 0.25f);
    EXPECT_DOUBLE_EQ (tempoOfRig(), 131.0);
    test::doubleClick (tempo, { 48, 14 });
    EXPECT_DOUBLE_EQ (tempoOfRig(), 120.0);
    EXPECT_EQ (test::entries (engine.undoManager), 3);
    engine.undoManager.undo();
    EXPECT_DOUBLE_EQ (tempoOfRig(), 131.0);
    EXPECT_DOUBLE_EQ (tempo.value, 131.0);

    // While the rig follows a clock the field is shut.
    engine.rigTree.setProperty (rig::follow, "Clock In", nullptr);
    test::drag (tempo, { 48, 14 }, { { 48, -26 } });
    EXPECT_DOUBLE_EQ (tempoOfRig(), 131.0);
}

TEST (StatusLine, GoesSixSecondsOnUnlessALearnWaits)
{
    struct Case
    {
        juce::uint32 since, now;
        bool learning, expired;
    };
    // Six seconds exactly still shows: 16000 - 10000 = 6000 is kept, 6001 is gone. A waiting learn
    // keeps the text even at 80000. The wrap rows rest on unsigned subtraction: 0x100 - 0xfffff000
    // is 0x1100, or 4352 ms, still in time, while 0x1000 gives 0x2000, or 8192 ms.
    const Case cases[] = {
        { 10000, 16000, false, false }, { 10000, 16001, false, true }, { 10000, 10000, false, false },
        { 10000, 90000, true, false },  { 10000, 90000, false, true },
        // Across the counter's wrap past 2^32.
        { 0xfffff000u, 0x00000100u, false, false }, { 0xfffff000u, 0x00001000u, false, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (statusExpired (c.now, c.since, c.learning), c.expired) << c.since << " " << c.now << " " << c.learning;
}

TEST_F (Window, StatusLineStaysSixSecondsAndWhileALearnWaits)
{
    const auto now = juce::Time::getMillisecondCounter();
    struct Case
    {
        juce::uint32 age;
        bool learning, kept;
    };
    const Case cases[] = { { 0, false, true }, { 5000, false, true }, { 6100, false, false }, { 60000, true, true },
                           { 60000, false, false } };
    for (const auto& c : cases)
    {
        // say() stamps the time itself, so the age must be set after it. Moving the stamp back and
        // calling the timer by hand replaces real waiting; an age of 5000 leaves a second for the
        // test's own running time.
        main.say ("DUG  |  A > B");
        main.statusTime = now - c.age;
        engine.learnTarget = c.learning ? "tempo" : "";
        main.timerCallback();
        EXPECT_EQ (main.status.isNotEmpty(), c.kept) << "age " << c.age << " learning " << c.learning;
    }
    engine.learnTarget.clear();

    // A newer text replaces the old one and restarts its six seconds.
    main.say ("FIRST");
    main.statusTime = juce::Time::getMillisecondCounter() - 5000;
    main.say ("SECOND");
    main.timerCallback();
    EXPECT_EQ (main.status, "SECOND");
    EXPECT_LT (juce::Time::getMillisecondCounter() - main.statusTime, 1000u);

    // The engine's texts land here; an empty text blanks the line at once.
    engine.onStatus ("REC  |  CANCELLED");
    EXPECT_EQ (main.status, "REC  |  CANCELLED");
    main.say ({});
    EXPECT_TRUE (main.status.isEmpty());
}

TEST_F (Window, StatusLineDrawsOnOneLineInItsBand)
{
    for (const auto skin : kSkins)
    {
        currentSkin() = skin;
        const auto& p = getPalette (skin);
        main.say ({});
        const auto blank = test::snapshot (main.content);
        main.say ("REC  |  ARMED  |  PRESS PLAY: THE TAKE STARTS ON BAR 1  |  ESC CANCELS");
        const auto shown = test::snapshot (main.content);
        EXPECT_GT (pixelsNear (shown, { 200, 49, 780, 13 }, p.p8, 40), 20) << skin;
        EXPECT_EQ (pixelsNear (blank, { 200, 49, 780, 13 }, p.p8, 40), 0) << skin;

        // A text far too long for the line is squeezed and cut, never wrapped below it.
        main.say (juce::String::repeatedString ("THE WATER RUNS DOWNHILL  |  ", 12));
        const auto longText = test::snapshot (main.content);
        EXPECT_TRUE (differIn (blank, longText, { 200, 49, 780, 13 })) << skin;
        // The rows just below and above the band, over the whole canvas width: 62 to 67, ending
        // where the tabs begin at 68, and 40 to 48.
        EXPECT_FALSE (differIn (blank, longText, { 0, 62, 1180, 6 })) << skin;
        EXPECT_FALSE (differIn (blank, longText, { 0, 40, 1180, 9 })) << skin;
    }
}

TEST (BarCounter, TextOfThePosition)
{
    struct Case
    {
        double quarters;
        const char* text;
    };
    // Four quarters make a bar, and bars and beats count from 1. 9.5 is two full bars and 1.5
    // quarters, so bar 3, beat 2. 3.999 is cut off, not rounded, and stays on beat 4; a position
    // before the start shows as the start.
    const Case cases[] = { { 0.0, "BAR 1.1" }, { 9.5, "BAR 3.2" }, { 3.999, "BAR 1.4" }, { 4.0, "BAR 2.1" },
                           { 400.0, "BAR 101.1" }, { -2.0, "BAR 1.1" } };
    for (const auto& c : cases)
        EXPECT_EQ (barText (c.quarters), c.text) << c.quarters;
}

TEST_F (Window, HeaderCanvasInBothSkins)
{
    const int x = main.recButton.getRight() + 14;
    const juce::Rectangle<int> bar { x, 16, 110, 24 }, following { x, 38, 180, 10 };
    for (const auto skin : kSkins)
    {
        currentSkin() = skin;
        const auto& p = getPalette (skin);

        engine.clock.playing.store (false);
        auto shot = test::snapshot (main.content);
        // The gradient, read at its ends beside the page panel and between the ripples.
        EXPECT_TRUE (near (shot.getPixelAt (2, 1), p.p0.brighter (0.06f), 3)) << skin;
        EXPECT_TRUE (near (shot.getPixelAt (2, 718), p.p0.darker (0.25f), 3)) << skin;
        // The wordmark is drawn over the water.
        EXPECT_GT (pixelsNear (shot, { 22, 18, 40, 20 }, p.p7, 30), 5) << skin;
        // Stopped: the counter in the dim legible colour, no water accent.
        EXPECT_GT (pixelsNear (shot, bar, legible::reach (p.p7, p.p1, 5.0f), 30), 5) << skin;
        EXPECT_EQ (pixelsNear (shot, bar, p.p9, 12), 0) << skin;
        EXPECT_EQ (pixelsNear (shot, following, p.p10, 40), 0) << skin;

        engine.clock.playing.store (true);
        engine.rigTree.setProperty (rig::follow, "Clock In", nullptr);
        shot = test::snapshot (main.content);
        EXPECT_GT (pixelsNear (shot, bar, p.p9, 30), 5) << skin;
        EXPECT_GT (pixelsNear (shot, following, p.p10, 40), 5) << skin;
        // Put back for the next skin, whose first snapshot expects a stopped rig that follows no
        // clock.
        engine.rigTree.setProperty (rig::follow, "", nullptr);
        engine.clock.playing.store (false);
    }
}

TEST_F (Window, CreditsComeOverTheWholeCanvasAndGoAgain)
{
    EXPECT_FALSE (main.thanksPage.isVisible());
    test::click (main.content, centreOf (main.nameSpot));
    ASSERT_TRUE (main.thanksPage.isVisible());
    EXPECT_EQ (main.thanksPage.getBounds(), main.content.getLocalBounds());
    // JUCE paints the last child on top, so being last means that no page or key covers the
    // credits.
    EXPECT_EQ (main.content.getChildComponent (main.content.getNumChildComponents() - 1), &main.thanksPage);

    // A popup click on the spot shows nothing.
    main.thanksPage.onClose();
    EXPECT_FALSE (main.thanksPage.isVisible());
    test::rightClick (main.content, centreOf (main.nameSpot));
    EXPECT_FALSE (main.thanksPage.isVisible());

    test::click (main.content, centreOf (main.nameSpot));
    ASSERT_TRUE (main.thanksPage.isVisible());
    EXPECT_TRUE (test::press (main.thanksPage, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (main.thanksPage.isVisible());
}

TEST (WindowLifetime, TheLookIsTheDesktopsWhileTheWindowLives)
{
    // The fixture is not used here: the engine has to live on after the window, so that what the
    // window leaves behind can be checked.
    test::ReadyEngine ready;
    const juce::LookAndFeel* installed = nullptr;
    {
        MainComponent main (ready.engine, {});
        installed = &main.lookAndFeel;
        EXPECT_EQ (&juce::Desktop::getInstance().getDefaultLookAndFeel(), installed);
        EXPECT_EQ (&main.getLookAndFeel(), installed);
        EXPECT_EQ (&main.playButton.getLookAndFeel(), installed);
        // Default fonts resolve to the embedded face once the look is installed.
        EXPECT_TRUE (juce::Font (14.0f).getTypefacePtr()->getName().containsIgnoreCase ("Saira"));
        EXPECT_TRUE (main.getWantsKeyboardFocus());
        EXPECT_TRUE (main.thanksPage.getWantsKeyboardFocus());
        EXPECT_TRUE (main.isTimerRunning());
        EXPECT_EQ (main.getTimerInterval(), 66);
    }
    // The look dies with the window, so the desktop must no longer answer with it. The engine's
    // status function must be empty too, as it would call into a window that is gone.
    EXPECT_NE (&juce::Desktop::getInstance().getDefaultLookAndFeel(), installed);
    EXPECT_TRUE (ready.engine.onStatus == nullptr);
    // The window no longer listens: a rig change after it is gone reaches nobody's header.
    ready.engine.rigTree.setProperty (rig::name, "AFTER", nullptr);
}

TEST_F (Window, CreditsTakeTheKeysAndGiveThemBack)
{
    VESK_NEEDS_DISPLAY();

    // Keyboard focus needs a real window that is showing, so the component goes on the desktop
    // first and takes the focus itself; only then can the credits hand it back.
    main.addToDesktop (0);
    main.setVisible (true);
    main.grabKeyboardFocus();
    test::click (main.content, centreOf (main.nameSpot));
    ASSERT_TRUE (main.thanksPage.isVisible());
    EXPECT_TRUE (main.thanksPage.hasKeyboardFocus (false));

    EXPECT_TRUE (test::press (main.thanksPage, juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (main.thanksPage.isVisible());
    EXPECT_FALSE (main.thanksPage.isTimerRunning());
    EXPECT_TRUE (main.hasKeyboardFocus (false));
    main.removeFromDesktop();
}

TEST_F (Window, TheCanvasLayerFollowsTheSkinAndTheSizeAtTheNextRepaint)
{
    // Canvas points that no child covers: the gradient at both ends and beside the page panel,
    // a ripple's row, and the panel's own corners and middle below THE DITCH's cards.
    const juce::Point<float> points[] = { { 2, 1 }, { 2, 718 }, { 1172, 360 }, { 8, 360 },
                                          { 30, 700 }, { 1150, 110 }, { 600, 690 } };
    // All four keep the canvas's proportions, at scales of 1, 0.75, 1.5 and 0.85, so there are no
    // margins to shift the points.
    const juce::Point<int> sizes[] = { { 1180, 720 }, { 885, 540 }, { 1770, 1080 }, { 1003, 612 } };
    for (const auto size : sizes)
        for (const auto skin : kSkins)
        {
            // The second skin comes with the size unchanged, so setSize() has nothing to do and
            // the drawing has to notice the new skin by itself.
            currentSkin() = skin;
            main.setSize (size.x, size.y);
            const auto shot = test::snapshot (main);

            // What drawing the layer straight into the window gives.
            juce::Image direct (juce::Image::ARGB, size.x, size.y, true);
            {
                // The window colour goes in first and untransformed, then the transform applies to
                // the layer alone. The block ends the Graphics before its image is read.
                juce::Graphics g (direct);
                g.fillAll (getPalette (skin).p0);
                g.addTransform (main.canvasTransform());
                CanvasUnderlay::draw (g, getPalette (skin), main.pageArea);
            }
            for (const auto point : points)
            {
                // toInt() cuts off the fraction, and the same pixel is read from both images: at
                // 0.75 the point { 600, 690 } becomes 450, 517. The match is exact, with no
                // tolerance.
                const auto at = point.transformedBy (main.canvasTransform()).toInt();
                EXPECT_EQ (shot.getPixelAt (at.x, at.y), direct.getPixelAt (at.x, at.y))
                    << size.x << "x" << size.y << " skin " << skin << " at " << point.toString();
            }
        }
    // The two skins differ there, so a layer kept from the other skin would have shown.
    const auto corner = juce::Point<float> (30, 700).transformedBy (main.canvasTransform()).toInt();
    currentSkin() = ZANJARA;
    const auto zanjara = test::pixelAt (main, corner);
    currentSkin() = VESK;
    EXPECT_NE (test::pixelAt (main, corner), zanjara);
}
