/*
 * Takes the rig menu through listing, saving, opening, renaming, exporting and revealing folders,
 * on real files below a HOME of the fixture's own. rigMenu fills a list of files and rigMenuChosen
 * gets an id with that same list, so the menu is used as data. Programs are started through
 * opener(), which is replaced by a recorder. Posted work, such as an export or the end of a
 * dialog, is done only once drain() has run the message loop. Two tests go lower: one kills a
 * process in the middle of a write, the other maps typed names to files.
 */
#include "../host/CatalogHome.h"
#include "engine/SafeFile.h"
#include "host/app/ExportHook.h"
#include "support/FakeLive.h"
#include "support/Gui.h"
#include "support/ReadyEngine.h"
#include "support/TempFolder.h"
#include "window/Reveal.h"
#include "window/ZanjaraMain.h"
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace vesk;
using namespace vesk::zanjara;

namespace
{
struct Item
{
    int id;
    juce::String text;
    bool enabled;
};

/** Every item of the menu and its submenus, depth first, with its id, text and state. */
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        // Separators get id 0 and submenu headings are left out; the items below a heading are
        // still reached because the iterator is recursive.
        if (item.isSeparator)
            items.push_back ({ 0, "---", false });
        else if (item.subMenu == nullptr)
            items.push_back ({ item.itemID, item.text, item.isEnabled });
    }
    return items;
}

// Returns the first item with the id, or null. The pointer goes into the vector passed in, so with
// a temporary it may only be used within the same expression.
const Item* find (const std::vector<Item>& items, int id)
{
    for (const auto& i : items)
        if (i.id == id)
            return &i;
    return nullptr;
}

// A HOME of the test's own: the Music folder's rigs, takes and exports are the test's alone.
struct RigFiles : test::CatalogHome
{
    void SetUp() override
    {
        CatalogHome::SetUp();
        // Joins the arguments with a line break, so a recorded entry shows where one argument ends
        // and the next begins.
        opener() = [this] (const juce::StringArray& args) { opened.add (args.joinIntoString ("\n")); return true; };
    }

    void TearDown() override
    {
        main.reset();
        opener() = nullptr;
        CatalogHome::TearDown();
    }

    std::unique_ptr<MainComponent> build (MainComponent::Hooks hooks = {})
    {
        return std::make_unique<MainComponent> (ready->engine, std::move (hooks));
    }

    static void drain() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

    std::unique_ptr<test::ReadyEngine> ready = std::make_unique<test::ReadyEngine>();
    // build() uses ready, so ready has to be declared first; the content is then also destroyed
    // before its engine.
    std::unique_ptr<MainComponent> main = build();
    juce::StringArray opened;
};
} // namespace

TEST_F (RigFiles, TheMenuListsFactoryRigsMyRigsAndTheCommands)
{
    auto folder = MainComponent::rigsFolder();
    folder.createDirectory();
    // Written out of order and in mixed case: the menu sorts without regard to case and shows
    // capitals, so A, b and c become 1000, 1001 and 1002.
    for (const auto* name : { "b", "A", "c" })
        folder.getChildFile (juce::String (name) + ".zanjara").replaceWithText ("<RIG/>");
    folder.getChildFile ("notes.txt").replaceWithText ("not a rig");

    juce::Array<juce::File> listed;
    const auto items = itemsOf (main->rigMenu (listed));
    // The test maker has none of the factory rigs' products.
    EXPECT_EQ (find (items, 100)->text, "AGUA PRIMERA   (NOT EVERY PRODUCT IS HERE)");
    EXPECT_TRUE (find (items, 105)->enabled);
    EXPECT_EQ (find (items, 1000)->text, "A");
    EXPECT_EQ (find (items, 1001)->text, "B");
    EXPECT_EQ (find (items, 1002)->text, "C");
    EXPECT_EQ (listed.size(), 3);
    EXPECT_EQ (find (items, 2)->text, "OPEN...  (ctrl-O)");
    EXPECT_EQ (find (items, 4)->text, "SAVE AS...  (ctrl-shift-S)");
    EXPECT_EQ (find (items, 7), nullptr);
    EXPECT_EQ (find (items, 704), nullptr);   // no export hook, no export

    folder.deleteRecursively();
    const auto none = itemsOf (main->rigMenu (listed));
    // With no rigs saved, a disabled item with id -1 takes the place of the list.
    ASSERT_NE (find (none, -1), nullptr);
    EXPECT_EQ (find (none, -1)->text, "(NONE YET: SAVE ONE)");
    EXPECT_FALSE (find (none, -1)->enabled);
}

TEST_F (RigFiles, ARigSavedAndOpenedAgainComesBackAsItWas)
{
    auto& engine = ready->engine;
    ProductInfo bell;
    ASSERT_TRUE (engine.maker.find ("VESK BELL", "VST3", bell));
    engine.addField (bell);
    engine.setTempo (97.5, true);
    const int steps = test::entries (engine.undoManager);

    // A first save names a NEW RIG after its file, without an undo step; the extension is added.
    ASSERT_EQ (engine.rigTree[rig::name].toString(), "NEW RIG");
    main->writeRig (MainComponent::rigsFolder().getChildFile ("my set"));
    EXPECT_EQ (main->status, "SAVED  |  MY SET  |  EVERY PRODUCT WITH ITS SOUND");
    EXPECT_EQ (engine.rigTree[rig::name].toString(), "MY SET");
    EXPECT_EQ (test::entries (engine.undoManager), steps);
    EXPECT_EQ (main->rigButton.getButtonText(), "RIG:  MY SET");
    // Read after the save, because the save itself changed the name from NEW RIG to MY SET.
    const auto saved = engine.rigTree.toXmlString();

    // Quit and start again, then open it from MY RIGS.
    main.reset();
    // The content had to go first: it worked on the engine that this line destroys.
    ready = std::make_unique<test::ReadyEngine>();
    main = build();
    juce::Array<juce::File> listed;
    main->rigMenu (listed);
    ASSERT_EQ (listed.size(), 1);
    main->rigMenuChosen (1000, listed);
    EXPECT_EQ (main->status, "RIG  |  MY SET  |  OPENED (UNDO TAKES IT BACK)");
    EXPECT_EQ (ready->engine.rigTree.toXmlString(), saved);
    EXPECT_EQ (ready->engine.currentFile, MainComponent::rigsFolder().getChildFile ("my set.zanjara"));

    // SAVE with a current file writes at once.
    ready->engine.setTempo (101.0, true);
    // Opening the rig set currentFile, so no dialog is needed and tempo 101 replaces 97.5 in the
    // same file.
    main->saveRig (false);
    EXPECT_TRUE (MainComponent::rigsFolder().getChildFile ("my set.zanjara").loadFileAsString().contains ("tempo=\"101"));
}

TEST_F (RigFiles, ASaveKilledHalfwayLeavesNoRigToListAndIsRemovedAsALeftover)
{
    const auto folder = MainComponent::rigsFolder();
    ASSERT_TRUE (folder.createDirectory());
    const auto mine = folder.getChildFile ("MINE.zanjara");
    ASSERT_TRUE (mine.replaceWithText ("<RIG name=\"MINE\"/>"));

    // A process writes a big rig through the writer every save goes through and is killed halfway.
    int halfway[2];
    // The child sends a byte through the pipe once its data is written, so the parent kills it at
    // a known point and not after a guessed delay.
    ASSERT_EQ (::pipe (halfway), 0);
    const auto writer = ::fork();
    ASSERT_GE (writer, 0);
    if (writer == 0)
    {
        writeReplacingStream (folder.getChildFile ("BIG.zanjara"), [&halfway] (juce::OutputStream& out)
        {
            // 1 << 16 is 65536 copies of a 52 byte line, 3407872 bytes in all, which is why the
            // partial file must be larger than 3000000.
            out << juce::String::repeatedString ("<FIELD uid=\"0123456789\" state=\"0123456789abcdef\"/>\r\n", 1 << 16);
            // Flushed before the signal; bytes still in the stream's buffer would die with the
            // process and make the size uncertain.
            out.flush();
            [[maybe_unused]] const auto said = ::write (halfway[1], "!", 1);
            // Never returns to the writer, so the step that would put the file under its final
            // name isn't reached.
            for (;;)
                ::pause();
        });
        ::_exit (0);
    }
    char byte = 0;
    // Blocks until the child has written its data. SIGKILL can't be caught, so the child gets no
    // chance to tidy up, and waitpid makes sure that it is gone before the folder is listed.
    ASSERT_EQ (::read (halfway[0], &byte, 1), 1);
    ::kill (writer, SIGKILL);
    ::waitpid (writer, nullptr, 0);
    ::close (halfway[0]);
    ::close (halfway[1]);

    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    ASSERT_EQ (files.size(), 2);
    // The order of the listing isn't fixed, so the partial file is whichever of the two isn't
    // mine.
    const auto partial = files[files[0] == mine ? 1 : 0];
    EXPECT_GT (partial.getSize(), 3000000);
    EXPECT_TRUE (partial.getFileName().startsWith (".BIG.zanjara.")) << partial.getFileName();
    // The temporary name holds the target's name but doesn't end in the rig extension, so a
    // listing by extension passes over it.
    EXPECT_FALSE (partial.hasFileExtension (rig::kFileExtension));

    juce::Array<juce::File> listed;
    main->rigMenu (listed);
    EXPECT_EQ (listed, juce::Array<juce::File> { mine });

    EXPECT_TRUE (isLeftoverOfAWrite (partial));
    EXPECT_EQ (removeLeftoversOfWrites (folder), 1);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*"), juce::Array<juce::File> { mine });
}

TEST (FileDialog, ANameIsANameInTheFolderShownAndAPathTheUsersChoice)
{
    const juce::File rigs ("/home/someone/Rigs");
    // A text without a slash is a name in the folder shown, even when it begins with ~. One that
    // begins with / or ~/ is a full path, and sub/x is taken from the folder shown. The first two
    // expected paths are put together as strings because getChildFile would read a leading ~ as a
    // home folder.
    const struct { juce::File root; const char* typed; juce::File meant; } cases[] = {
        { rigs, "~ROOT.zanjara", rigs.getFullPathName() + "/~ROOT.zanjara" },
        { rigs, "~", rigs.getFullPathName() + "/~" },
        { rigs, "MY SET", rigs.getChildFile ("MY SET") },
        { juce::File ("/"), "~x", juce::File ("/~x") },
        { rigs, "/elsewhere/x.zanjara", juce::File ("/elsewhere/x.zanjara") },
        { rigs, "~/x.zanjara", juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("x.zanjara") },
        { rigs, "sub/x", rigs.getChildFile ("sub").getChildFile ("x") },
    };
    for (const auto& c : cases)
        EXPECT_EQ (FileDialog::fileFor (c.root, c.typed).getFullPathName(), c.meant.getFullPathName()) << c.typed;
}

TEST_F (RigFiles, AFileThatIsNoRigChangesNothing)
{
    auto& engine = ready->engine;
    const auto before = engine.rigTree.toXmlString();
    const auto notARig = test::uniqueTempFolder ("vesk-rig").getChildFile ("Notes.txt");
    notARig.replaceWithText ("<NOTES/>");
    main->openRigFile (notARig);
    EXPECT_EQ (main->status, "RIG  |  Notes.txt  |  NOT A RIG FILE");
    EXPECT_EQ (engine.rigTree.toXmlString(), before);
    notARig.getParentDirectory().deleteRecursively();
}

TEST_F (RigFiles, NewRigFactoryRigAndRename)
{
    auto& engine = ready->engine;
    juce::Array<juce::File> listed;
    main->rigMenuChosen (1, listed);
    EXPECT_EQ (main->status, "NEW RIG  |  AN EMPTY DITCH: + ADD A PRODUCT");
    EXPECT_EQ (test::lastLabel (engine.undoManager), "NEW RIG");

    main->rigMenuChosen (105, listed);
    EXPECT_EQ (engine.rigTree[rig::name].toString(), "TIERRA Y SAL");
    EXPECT_EQ (test::lastLabel (engine.undoManager), "RIG TIERRA Y SAL");
    EXPECT_TRUE (main->status.startsWith ("RIG  |  TIERRA Y SAL  |  "));
    EXPECT_EQ (main->rigButton.getButtonText(), "RIG:  TIERRA Y SAL");

    // The dialog is placed on a display.
    VESK_NEEDS_DISPLAY();
    main->renameRig();
    auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    // Typed with spaces and in small letters; the rig gets TIDE, trimmed and in capitals.
    dialog->getTextEditor ("name")->setText ("  tide ");
    // Ends the dialog with result 1, which takes the name; the result arrives through the message
    // loop, hence the drain().
    dialog->exitModalState (1);
    drain();
    EXPECT_EQ (engine.rigTree[rig::name].toString(), "TIDE");
    EXPECT_EQ (test::lastLabel (engine.undoManager), "NAME TIDE");

    main->renameRig();
    dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->setText ("   ");
    dialog->exitModalState (1);
    drain();
    EXPECT_EQ (engine.rigTree[rig::name].toString(), "TIDE");
}

TEST_F (RigFiles, ExportsGoToANewProjectFolderAndOpenWithoutAShell)
{
    auto& engine = ready->engine;
    test::FakeLive live;
    live.install();
    MainComponent::Hooks hooks;
    hooks.exportAbleton = [&engine] (const juce::File& folder, int bars, juce::File& written)
    {
        // The window's own hook, over the test maker and no AudioUnits.
        struct NoUnits : exporter::AudioUnits
        {
            // No AudioUnit is ever found, so the export has to do with the products of the test
            // maker.
            bool find (const juce::String&, juce::PluginDescription&) override { return false; }
            bool freshState (const juce::PluginDescription&, double, juce::MemoryBlock&) override { return false; }
        } units;
        const auto result = exporter::toAbleton (engine, engine.maker, units, folder, { bars, 48000.0 });
        // written is set only after a successful export, so a failed one hands back no set.
        if (result.ok)
            written = result.als;
        return exportText (result, bars);
    };
    // The fixture's content was built without an export hook, and the export items only show with
    // one.
    main = build (hooks);

    juce::Array<juce::File> listed;
    EXPECT_NE (find (itemsOf (main->rigMenu (listed)), 764), nullptr);

    // A hostile name stays a name: one argument, never a shell command line.
    const juce::String hostile = "$(touch pwned)'\"x";
    engine.rigTree.setProperty (rig::name, hostile, nullptr);
    const auto exports = MainComponent::rigsFolder().getParentDirectory().getChildFile ("Exports");
    const auto legal = juce::File::createLegalFileName (hostile.toUpperCase());
    // With the plain project folder already there, the export has to choose the name with a 2 and
    // leave the first folder alone.
    rig::childFile (exports, legal + " Project").createDirectory();
    main->rigMenuChosen (700, listed);
    // The status is set at once, while the export itself waits for the message loop.
    EXPECT_EQ (main->status, "EXPORT TO ABLETON  |  " + legal + "  |  WRITING THE LIVE SET...");
    drain();
    const auto project = rig::childFile (exports, legal + " 2 Project");
    const auto set = project.getChildFile (legal + ".als");
    EXPECT_TRUE (set.existsAsFile()) << main->status;
    EXPECT_TRUE (main->status.startsWith ("EXPORTED  |  " + set.getFileName())) << main->status;
    ASSERT_EQ (opened.size(), 2);
    EXPECT_EQ (opened[0], "xdg-open\n" + project.getFullPathName());
    EXPECT_EQ (opened[1], "xdg-open\n" + set.getFullPathName());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());

    // A name starting with "~" is a folder under Exports, not a home folder.
    EXPECT_TRUE (MainComponent::projectFolder (exports, "~root").isAChildOf (exports));

    // A name of the longest legal length keeps its " Project": a second export finds the first.
    const auto longest = juce::String::repeatedString ("N", 128);
    // 128 letters plus " Project" make 136. If the whole were cut to 128 the ending would be lost,
    // and the folder of the first export would not be recognised.
    rig::childFile (exports, longest, " Project").createDirectory();
    EXPECT_EQ (MainComponent::projectFolder (exports, longest).getFileName(), longest + " 2 Project");
}

TEST_F (RigFiles, TheSaveDialogSuggestsTheWholeLegalName)
{
    auto& engine = ready->engine;
    // The slash is dropped, giving NIGHTSET, and the 300 characters of the second name are cut to
    // 128. The extension is added after the cut, so it takes nothing from the name.
    for (const auto& name : { juce::String ("Night/Set"), juce::String::repeatedString ("long ", 60) })
    {
        engine.rigTree.setProperty (rig::name, name, nullptr);
        const auto legal = juce::File::createLegalFileName (name.toUpperCase());
        EXPECT_EQ (main->suggestedRigFile(), MainComponent::rigsFolder().getChildFile (legal + ".zanjara"));
    }
    EXPECT_EQ (main->suggestedRigFile().getFileNameWithoutExtension().length(), 128);
}

TEST_F (RigFiles, TheFoldersAreRevealedThroughTheOpener)
{
    juce::Array<juce::File> listed;
    // The test has made neither folder itself; choosing 6 or 8 creates it before it is shown.
    main->rigMenuChosen (6, listed);
    EXPECT_TRUE (MainComponent::rigsFolder().isDirectory());
    main->rigMenuChosen (8, listed);
    EXPECT_TRUE (Engine::takesFolder().isDirectory());
    EXPECT_EQ (opened.joinIntoString ("|"), "xdg-open\n" + MainComponent::rigsFolder().getFullPathName() + "|xdg-open\n"
                                                + Engine::takesFolder().getFullPathName());
}
