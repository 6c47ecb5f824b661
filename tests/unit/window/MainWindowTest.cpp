/*
 * Checks what the window's content shares with its surroundings: the global skin, the engine's
 * status callback, the rig file it opens and the size of the native window around it. Contents are
 * built directly on a test engine, and steps such as timerCallback and resizeEnd are called by
 * hand, so no timer or mouse is needed. The skin is one global value, so tests that depend on it
 * set it first.
 */
#include "support/Gui.h"
#include "host/Fit.h"
#include "look/Skin.h"
#include "support/ReadyEngine.h"
#include "host/app/ZanjaraApplication.h"
#include "window/ZanjaraMain.h"
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::zanjara;

namespace
{
juce::File scratchFolder()
{
    auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                 .getChildFile ("vesk-window-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    f.createDirectory();
    return f;
}

class WithEngine : public ::testing::Test
{
protected:
    void TearDown() override { folder.deleteRecursively(); }

    std::unique_ptr<juce::PropertiesFile> settingsWith (const juce::String& skin)
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        auto file = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("settings.xml"), options);
        if (skin.isNotEmpty())
            file->setValue ("skin", skin);
        return file;
    }

    test::ReadyEngine ready;
    Engine& engine = ready.engine;
    juce::File folder = scratchFolder();
};
} // namespace

TEST (Skins, PaletteOfEachSkin)
{
    const auto& space = getPalette (ZANJARA);
    const auto& vesk = getPalette (VESK);
    EXPECT_EQ (space.p0.getARGB(), 0xff0b100fu);
    EXPECT_EQ (vesk.p0.getARGB(), 0xff1a1917u);
    EXPECT_EQ (space.p9.getARGB(), 0xff4fb39au);
    EXPECT_EQ (vesk.p11.getARGB(), 0xffc9a35au);
    EXPECT_TRUE (space.displayHeading);
    EXPECT_FALSE (vesk.displayHeading);
    // Only 1 is ZANJARA.
    EXPECT_EQ (&getPalette ((Skin) 7), &vesk);
    EXPECT_EQ (&getPalette ((Skin) -1), &vesk);
}

TEST_F (WithEngine, ContentTakesItsSkinFromTheSettings)
{
    struct Case
    {
        const char* stored;
        Skin want;
    };
    // A missing value and numbers outside 0 and 1 give ZANJARA, whereas getPalette answers an
    // unknown skin with VESK. The empty case has to stay first: the passes share one settings.xml,
    // and a PropertiesFile saves its changes when it is destroyed, so a later pass would load the
    // skin of the pass before.
    const Case cases[] = { { "", ZANJARA }, { "0", VESK }, { "1", ZANJARA }, { "5", ZANJARA }, { "-1", ZANJARA } };
    for (const auto& c : cases)
    {
        // Starts from the other skin, so a content that left the global alone would fail.
        currentSkin() = c.want == VESK ? ZANJARA : VESK;
        auto settings = settingsWith (c.stored);
        MainComponent::Hooks hooks;
        hooks.settings = settings.get();
        MainComponent content (engine, hooks);
        EXPECT_EQ (currentSkin(), c.want) << "stored \"" << c.stored << "\"";
    }

    // Without settings the skin is left as it is.
    currentSkin() = VESK;
    {
        MainComponent content (engine, {});
    }
    EXPECT_EQ (currentSkin(), VESK);
    currentSkin() = ZANJARA;
}

TEST_F (WithEngine, ContentOwnsTheEnginesStatusWhileItLives)
{
    {
        MainComponent content (engine, {});
        EXPECT_EQ (content.getWidth(), 1180);
        EXPECT_EQ (content.getHeight(), 720);
        ASSERT_TRUE (engine.onStatus != nullptr);
        engine.onStatus ("REC  |  CANCELLED");
        EXPECT_EQ (content.status, "REC  |  CANCELLED");
    }
    // The callback reaches into the content, so it has to go with it; a call from the engine would
    // otherwise hit a destroyed object.
    EXPECT_TRUE (engine.onStatus == nullptr);
}

TEST_F (WithEngine, StatusClearsAfterSixSecondsUnlessALearnWaits)
{
    MainComponent content (engine, {});
    content.say ("DUG  |  A > B");
    content.timerCallback();
    EXPECT_EQ (content.status, "DUG  |  A > B");

    // Puts the message 7 s into the past, beyond the 6 s limit, without waiting. With a learn
    // target set it stays even so; once the target is cleared the next tick wipes it.
    content.statusTime = juce::Time::getMillisecondCounter() - 7000;
    engine.learnTarget = "tempo";
    content.timerCallback();
    EXPECT_EQ (content.status, "DUG  |  A > B");

    engine.learnTarget.clear();
    content.timerCallback();
    EXPECT_TRUE (content.status.isEmpty());
}

TEST_F (WithEngine, OpenRigFileSaysWhatHappened)
{
    MainComponent content (engine, {});

    const auto good = folder.getChildFile ("Night water.zanjara");
    ASSERT_TRUE (engine.saveRig (good));
    content.openRigFile (good);
    EXPECT_EQ (content.status, "RIG  |  NIGHT WATER  |  OPENED (UNDO TAKES IT BACK)");
    EXPECT_EQ (engine.currentFile, good);

    const auto bad = folder.getChildFile ("Broken.zanjara");
    ASSERT_TRUE (bad.replaceWithText ("not a rig at all"));
    // The refused file is named as it is on disk, while an opened rig shows in capitals, and
    // currentFile stays on the good rig.
    content.openRigFile (bad);
    EXPECT_EQ (content.status, "RIG  |  Broken.zanjara  |  NOT A RIG FILE");
    EXPECT_EQ (engine.currentFile, good);
}

TEST_F (WithEngine, MainWindowShapeScaleAndResizeEnd)
{
    VESK_NEEDS_DISPLAY();

    currentSkin() = ZANJARA;
    MainComponent content (engine, {});
    int closes = 0;
    ZanjaraApplication::MainWindow window ("VESK HOST", &content, [&closes] { ++closes; });

    EXPECT_EQ (window.getName(), "VESK HOST");
    EXPECT_TRUE (window.isVisible());
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_EQ (window.getBackgroundColour().getARGB(), 0xff0b100fu);
    EXPECT_EQ (window.getConstrainer(), &window.shape);
    // The design size is 1180 x 720, so these limits are the scales 0.5 (590 x 360) and 1.75 (2065
    // x 1260).
    EXPECT_EQ (window.shape.getMinimumWidth(), 590);
    EXPECT_EQ (window.shape.getMinimumHeight(), 360);
    EXPECT_EQ (window.shape.getMaximumWidth(), 2065);
    EXPECT_EQ (window.shape.getMaximumHeight(), 1260);
    EXPECT_EQ (window.getContentComponent(), &content);

    // On whatever screen this is, the scale is the fitted one and the content follows it.
    for (const float asked : { 1.0f, 1.75f, 0.3f, 0.8f })
    {
        window.setScale (asked, true);
        const auto want = fit::designSize (fit::fitScale (asked, fit::freeArea (&window)));
        EXPECT_EQ (juce::Point<int> (content.getWidth(), content.getHeight()), want) << asked;
    }

    // Off to the right and above the top: moved back inside, below the top gap.
    const auto area = fit::freeArea (&window);
    // The left edge is 100 pixels from the right border, so most of the window hangs outside;
    // setScale corrects the place as well as the size.
    window.setTopLeftPosition (area.getRight() - 100, area.getY());
    window.setScale (0.5f, false);
    const auto inside = window.getBounds();
    EXPECT_LE (inside.getRight(), area.getRight());
    EXPECT_EQ (inside.getY(), area.getY() + 32);

    // A user's resize reports its scale, unclamped.
    std::vector<float> reported;
    window.onScaleChanged = [&reported] (float s) { reported.push_back (s); };
    content.setSize (1770, 900);
    // The scale is the smaller of the two ratios to 1180 x 720: 1770 x 900 gives min (1.5, 1.25) =
    // 1.25, and 1180 x 1000 gives min (1.0, 1.39) = 1.0.
    window.shape.resizeEnd();
    content.setSize (1180, 1000);
    window.shape.resizeEnd();
    ASSERT_EQ (reported.size(), 2u);
    EXPECT_FLOAT_EQ (reported[0], 1.25f);
    EXPECT_FLOAT_EQ (reported[1], 1.0f);

    // The close button asks; the window stays.
    window.closeButtonPressed();
    EXPECT_EQ (closes, 1);
    EXPECT_TRUE (window.isVisible());
}
