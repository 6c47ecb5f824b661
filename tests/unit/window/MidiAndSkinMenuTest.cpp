/*
 * Tests the MIDI menu and the skin and size menu as data: a menu is built and flattened into text
 * lines by lines(), and a choice is made by passing an item's id to the matching Chosen method, so
 * no popup appears. Results are read from the status text, the engine's rig tree, the settings and
 * the files written. Folders are opened through opener(), which the fixture replaces with a
 * recorder.
 */
#include "../host/CatalogHome.h"
#include "support/Gui.h"
#include "support/ReadyEngine.h"
#include "window/Reveal.h"
#include "window/ZanjaraMain.h"
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::zanjara;

namespace
{
// A HOME of the test's own: the controller file lands in its Music folder.
struct Menus : test::CatalogHome
{
    void SetUp() override
    {
        CatalogHome::SetUp();
        // Keeps the path alone: the arguments are the program and then what it is to open.
        opener() = [this] (const juce::StringArray& a) { opened.add (a[1]); return true; };
    }
    void TearDown() override
    {
        // opener() and the skin are global, and the recorder holds a pointer to this fixture, so
        // both are put back before the next test.
        opener() = nullptr;
        currentSkin() = ZANJARA;
        folder.deleteRecursively();
        CatalogHome::TearDown();
    }

    /** The items of a menu and its submenus as "id text" lines; a disabled one ends in " -", a ticked one in " *". */
    static juce::StringArray lines (const juce::PopupMenu& menu)
    {
        juce::StringArray out;
        // true makes the iterator walk into submenus, so a "> " line is followed by the submenu's
        // own items.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            const auto& i = it.getItem();
            if (i.isSeparator)
                out.add ("---");
            else if (i.isSectionHeader)
                out.add ("# " + i.text);
            else if (i.subMenu != nullptr)
                out.add ("> " + i.text);
            else
                out.add (juce::String (i.itemID) + " " + i.text + (i.isEnabled ? "" : " -") + (i.isTicked ? " *" : ""));
        }
        return out;
    }

    test::ReadyEngine ready;
    Engine& engine = ready.engine;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vesk-menus-" + rig::newUid());
    MainComponent::Hooks hooks;
    // Built from hooks that are still empty; a test that fills them in has to build a new content
    // from them.
    std::unique_ptr<MainComponent> main = std::make_unique<MainComponent> (engine, hooks);
    juce::StringArray opened;
};
} // namespace

TEST_F (Menus, TheMidiMenuListsTheBindingsAndForgetsThem)
{
    // midiMenu fills this with the targets behind the ids from 100 up, and midiMenuChosen needs
    // the same list back to know what such an id means.
    juce::StringArray targets;
    EXPECT_EQ (lines (main->midiMenu (targets)).joinIntoString ("|"),
               "# MIDI  |  THE RIG|1 MIDI LEARN  -  TEMPO|2 MIDI LEARN  -  PLAY / STOP|"
               "3 (EVERY FIELD'S LEVEL AND ON / OFF, AND EVERY GATE: RIGHT-CLICK IT) -|---|"
               "9 LAUNCH CONTROL XL 3: SAVE THE VESK HOST CUSTOM MODE (.syx)");

    test::addLink (engine, 1, 7, "tempo");
    test::addLink (engine, 2, 9, "play");
    test::addLink (engine, 3, 11, "tempo");
    const auto withLinks = lines (main->midiMenu (targets));
    EXPECT_TRUE (withLinks.contains ("> LEARNED (3)"));
    EXPECT_TRUE (withLinks.contains ("100 FORGET  " + engine.describeTarget ("tempo") + "  (CC 7, CH 1)"));
    EXPECT_TRUE (withLinks.contains ("102 FORGET  " + engine.describeTarget ("tempo") + "  (CC 11, CH 3)"));
    EXPECT_TRUE (withLinks.contains ("4 FORGET ALL"));

    main->midiMenuChosen (102, targets);   // both bindings of the target go
    EXPECT_EQ (main->status, "MIDI  |  FORGOTTEN");
    // 102 is the third link, and it stands for tempo. The links on channels 1 and 3 both go, so of
    // three only the one for play is left.
    EXPECT_EQ (engine.rigTree.getChildWithName (rig::LEARN).getNumChildren(), 1);
    main->midiMenuChosen (4, targets);
    EXPECT_EQ (main->status, "MIDI  |  EVERYTHING FORGOTTEN");
    EXPECT_EQ (engine.rigTree.getChildWithName (rig::LEARN).getNumChildren(), 0);

    main->midiMenuChosen (1, targets);
    EXPECT_EQ (engine.learnTarget, "tempo");
    EXPECT_EQ (main->status, "MIDI LEARN  |  TEMPO  |  MOVE A KNOB ON YOUR CONTROLLER");
    main->midiMenuChosen (2, targets);
    EXPECT_EQ (engine.learnTarget, "play");
    main->midiMenuChosen (0, targets);   // dismissed: nothing
    EXPECT_EQ (engine.learnTarget, "play");
}

TEST_F (Menus, TheControllerFileIsTheEnginesBytesReplacedWhole)
{
    const auto file = MainComponent::controllerFile();
    EXPECT_EQ (file.getFileName(), "VESK HOST - Launch Control XL 3.syx");
    EXPECT_EQ (file.getParentDirectory(), MainComponent::rigsFolder().getParentDirectory());
    EXPECT_EQ (file.getParentDirectory(), Engine::takesFolder().getParentDirectory());
    file.deleteFile();
    juce::StringArray targets;
    // The second pass finds the file already there; equal bytes show that it was overwritten and
    // not appended to.
    for (int i = 0; i < 2; ++i)
    {
        main->midiMenuChosen (9, targets);
        juce::MemoryBlock written;
        ASSERT_TRUE (file.loadFileAsData (written));
        EXPECT_EQ (written, engine.launchControlXL3Mode());
    }
    EXPECT_TRUE (main->status.startsWith ("SAVED  |  IMPORT IT IN NOVATION COMPONENTS"));
    EXPECT_EQ (opened.joinIntoString ("|"), file.getParentDirectory().getFullPathName() + "|" + file.getParentDirectory().getFullPathName());
    // Counts the files beside it as well, so a temporary file left by the write would show.
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false).size(), 1);
    file.deleteFile();
}

TEST_F (Menus, SizesThatDoNotFitTheScreenAreMarkedAndDisabled)
{
    struct Case
    {
        juce::Rectangle<int> area;
        int fitting;   // how many of the nine sizes are enabled
    };
    // An empty area sets no limit: all nine sizes stay enabled.
    for (const auto& c : { Case { { 0, 0, 1440, 875 }, 5 }, Case { { 0, 0, 800, 600 }, 2 }, Case { { 0, 0, 2560, 1415 }, 9 },
                           Case { {}, 9 } })
    {
        const auto items = lines (MainComponent::skinMenu (c.area, 1.0f));
        int enabled = 0;
        for (const auto& line : items)
            if (line.getIntValue() >= 150 && ! line.endsWith (" -") && ! line.endsWith (" - *"))
                ++enabled;
        EXPECT_EQ (enabled, c.fitting) << c.area.toString() << "\n" << items.joinIntoString ("\n");
    }
    const auto small = lines (MainComponent::skinMenu ({ 0, 0, 1440, 875 }, 1.0f));
    EXPECT_TRUE (small.contains ("200 100 % *"));
    EXPECT_TRUE (small.contains ("215 115 %  (BIGGER THAN THIS SCREEN) -"));
    EXPECT_TRUE (small.contains ("1 ZANJARA  (night water) *"));
    // 0.9 matches none of the sizes, so no tick is set, not even on the nearest one.
    for (const auto& line : lines (MainComponent::skinMenu ({ 0, 0, 2560, 1600 }, 0.9f)))
        EXPECT_FALSE (line.endsWith ("*") && line.getIntValue() >= 150) << line;
}

TEST_F (Menus, SkinAndSizeAreRemembered)
{
    folder.createDirectory();
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile settings (folder.getChildFile ("settings.xml"), options);
    float scaled = 0.0f;
    hooks.settings = &settings;
    hooks.setScale = [&scaled] (float s) { scaled = s; };
    main = std::make_unique<MainComponent> (engine, hooks);

    main->skinMenuChosen (2);
    EXPECT_EQ (currentSkin(), VESK);
    // The item ids aren't the stored numbers: 2 picks VESK, stored as 0, and 1 picks ZANJARA,
    // stored as 1. The default -1 tells a stored 0 from a missing value.
    EXPECT_EQ (settings.getIntValue ("skin", -1), 0);
    EXPECT_EQ (main->lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId), getPalette (VESK).p0);
    main->skinMenuChosen (1);
    EXPECT_EQ (currentSkin(), ZANJARA);
    EXPECT_TRUE (folder.getChildFile ("settings.xml").loadFileAsString().contains ("name=\"skin\" val=\"1\""));

    main->skinMenuChosen (185);
    EXPECT_FLOAT_EQ (scaled, 0.85f);
    EXPECT_NEAR (settings.getDoubleValue ("scale"), 0.85, 1e-6);

    // Without the hook no size is stored.
    hooks.setScale = nullptr;
    main = std::make_unique<MainComponent> (engine, hooks);
    main->skinMenuChosen (250);
    // 250 would be 150 %, but the settings still hold the 0.85 from before.
    EXPECT_NEAR (settings.getDoubleValue ("scale"), 0.85, 1e-6);
}
