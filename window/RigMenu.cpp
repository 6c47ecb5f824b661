/*
 * Offers the rig commands in a popup menu and carries them out: loading, saving, renaming,
 * exporting and showing folders. The menu is built together with the list of files it shows, and
 * rigMenuChosen turns the returned id back into an entry by its range. Loads end in rebuildPages
 * and saves go through writeRig. engine.currentFile decides whether SAVE writes at once or asks
 * for a file. Menus, dialogs and the export finish after the function that started them has
 * returned.
 */
#include "ZanjaraMain.h"
#include "Reveal.h"
#include "engine/RigEdits.h"
#include "engine/ZanjaraFactory.h"
#include "mixer/MixerView.h"
#include "pages/DitchView.h"
#include "pages/GatesView.h"
#include "pages/RiverView.h"

// THE RIG menu and the rig file commands.
namespace vesk::zanjara
{
namespace
{
// The list items use ranges: factory rigs from 100, exports from 700 to 764 as 700 plus the number
// of bars, and the user's rigs from 1000 with no upper end. rigMenuChosen tests the factory range
// first, so it must stay shorter than 600 entries to leave the exports reachable.
enum RigMenuIds
{
    kNewRig = 1,
    kOpen = 2,
    kSave = 3,
    kSaveAs = 4,
    kRename = 5,
    kShowRigs = 6,
    kShowTakes = 8,
    kFactoryBase = 100,
    kExportBase = 700,
    kMyRigsBase = 1000
};

const juce::String kRigWildcard = "*" + rig::kFileExtension;

juce::File exportsFolder() { return rig::programFolder (juce::File::userMusicDirectory).getChildFile ("Exports"); }

/** The rig files of the rigs folder, in name order. */
juce::Array<juce::File> myRigs()
{
    // The `false` keeps the search out of subfolders. findChildFiles promises no useful order,
    // hence the sort, which ignores case so that "dub" and "DUB 2" stand together.
    auto files = MainComponent::rigsFolder().findChildFiles (juce::File::findFiles, false, kRigWildcard);
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFileName().compareIgnoreCase (b.getFileName()) < 0; });
    return files;
}
} // namespace

juce::File MainComponent::rigsFolder()
{
    return rig::programFolder (juce::File::userMusicDirectory).getChildFile ("Rigs");
}

juce::PopupMenu MainComponent::rigMenu (juce::Array<juce::File>& listed) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("THE RIG");

    juce::PopupMenu factoryRigs;
    const auto& rigs = factory::rigs();
    for (size_t i = 0; i < rigs.size(); ++i)
    {
        bool everyProduct = true;
        ProductInfo found;
        // The result is assigned inside the condition, so the first product not found ends the
        // loop with everyProduct false. A rig that needs nothing keeps it true. An incomplete rig
        // is only marked and can still be chosen.
        for (const auto& product : rigs[i].needs)
            if (! (everyProduct = engine.maker.find (product, "VST3", found)))
                break;
        factoryRigs.addItem (kFactoryBase + (int) i, rigs[i].name + (everyProduct ? "" : "   (NOT EVERY PRODUCT IS HERE)"));
    }
    menu.addSubMenu ("FACTORY RIGS", factoryRigs);

    // The items below follow the order of this list: id 1002 is listed[2] when the choice comes
    // back.
    listed = myRigs();
    juce::PopupMenu mine;
    for (int i = 0; i < listed.size(); ++i)
        mine.addItem (kMyRigsBase + i, listed[i].getFileNameWithoutExtension().toUpperCase());
    // The filler item is disabled, so its id can't be chosen.
    if (listed.isEmpty())
        mine.addItem (-1, "(NONE YET: SAVE ONE)", false);
    menu.addSubMenu ("MY RIGS", mine);

    menu.addSeparator();
    menu.addItem (kNewRig, "NEW RIG (EMPTY)");
    menu.addItem (kOpen, "OPEN...  (ctrl-O)");
    menu.addItem (kSave, "SAVE  (ctrl-S)");
    menu.addItem (kSaveAs, "SAVE AS...  (ctrl-shift-S)");
    menu.addItem (kRename, "RENAME...");
    menu.addItem (kShowRigs, "SHOW MY RIGS FOLDER");
    menu.addItem (kShowTakes, "SHOW MY TAKES (WHAT REC RECORDED)");

    if (hooks.exportAbleton)
    {
        menu.addSeparator();
        juce::PopupMenu exports;
        // The bar count travels in the id: 716 means 16 bars, and 700 alone means no stems.
        for (int bars : { 4, 8, 16, 32, 64 })
            exports.addItem (kExportBase + bars, "THE LIVE SET + " + juce::String (bars) + " BARS OF STEMS");
        exports.addItem (kExportBase, "THE LIVE SET ONLY (NO STEMS)");
        menu.addSubMenu ("EXPORT TO ABLETON", exports);
    }
    return menu;
}

void MainComponent::showRigMenu()
{
    juce::Array<juce::File> listed;
    auto menu = rigMenu (listed);
    juce::Component::SafePointer<MainComponent> window (this);
    // `listed` is copied into the callback, so a choice opens the file that was shown even if the
    // folder has changed while the menu was open.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&rigButton), [window, listed] (int id)
    {
        if (window != nullptr)
            window->rigMenuChosen (id, listed);
    });
}

void MainComponent::rigMenuChosen (int id, const juce::Array<juce::File>& listed)
{
    const auto& rigs = factory::rigs();
    if (id >= kFactoryBase && id < kFactoryBase + (int) rigs.size())
    {
        const auto& chosen = rigs[(size_t) (id - kFactoryBase)];
        engine.loadRigTree (chosen.build (engine.maker), "RIG " + chosen.name);
        // A factory rig has no file of its own. With the old path left here, the next SAVE would
        // write over the rig that was open before.
        engine.currentFile = juce::File();
        say ("RIG  |  " + chosen.name + "  |  " + chosen.description);
        rebuildPages();
    }
    else if (id >= kMyRigsBase && id < kMyRigsBase + listed.size())
        openRigFile (listed[id - kMyRigsBase]);
    else if (id == kNewRig)
    {
        engine.loadRigTree (rig::empty ("NEW RIG"), "NEW RIG");
        engine.currentFile = juce::File();
        say ("NEW RIG  |  AN EMPTY DITCH: + ADD A PRODUCT");
        rebuildPages();
    }
    else if (id == kOpen)
    {
        // The dialog is kept in a member because it stays open after this function returns.
        // Assigning a new one destroys the one before it.
        chooser = std::make_unique<FileDialog> ("OPEN A RIG", rigsFolder(), kRigWildcard);
        chooser->launch (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [this] (const juce::File& file)
                         {
                             // A cancelled dialog hands over an empty File, which doesn't exist as
                             // a file, so nothing is opened.
                             if (file.existsAsFile())
                                 openRigFile (file);
                         });
    }
    else if (id == kSave || id == kSaveAs)
        saveRig (id == kSaveAs);
    else if (id == kRename)
        renameRig();
    else if (id == kShowRigs)
    {
        rigsFolder().createDirectory();
        reveal (rigsFolder());
    }
    else if (id == kShowTakes)
    {
        // The last take's folder is shown if it is still there, otherwise the folder that holds
        // the takes.
        const auto folder = engine.lastTake.isDirectory() ? engine.lastTake : Engine::takesFolder();
        folder.createDirectory();
        reveal (folder);
    }
    else if (id >= kExportBase && id <= kExportBase + 64 && hooks.exportAbleton)
        exportToAbleton (id - kExportBase);
}

void MainComponent::rebuildPages()
{
    // The pages show the contents of the rig, so each of them is rebuilt once a load may have
    // changed it.
    ditch->rebuild();
    gates->rebuild();
    river->rebuild();
    mixer->rebuild();
    refreshHeader();
}

void MainComponent::saveRig (bool saveAs)
{
    // Only a plain SAVE of a rig with a known file skips the dialog. SAVE AS and a rig without a
    // file go on to ask for one.
    if (! saveAs && engine.currentFile != juce::File())
        return writeRig (engine.currentFile);

    rigsFolder().createDirectory();
    chooser = std::make_unique<FileDialog> ("SAVE THE RIG", suggestedRigFile(), kRigWildcard);
    chooser->launch (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                         | juce::FileBrowserComponent::warnAboutOverwriting,
                     [this] (const juce::File& file)
                     {
                         if (file != juce::File())
                             writeRig (file);
                     });
}

juce::File MainComponent::suggestedRigFile() const
{
    return rig::childFile (rigsFolder(), engine.rigTree[rig::name].toString().toUpperCase(), rig::kFileExtension);
}

void MainComponent::writeRig (juce::File file)
{
    // A name typed as "DRUMS" gets the rig extension, without which kRigWildcard would not match
    // it and MY RIGS would not list it.
    if (! file.hasFileExtension (rig::kFileExtension))
        file = rig::fileIn (file.getParentDirectory(), file.getFileNameWithoutExtension() + rig::kFileExtension);
    const auto name = engine.rigTree[rig::name].toString();
    // A first save names the rig after its file, without an undo step.
    if (name == "NEW RIG" || name.isEmpty())
        engine.rigTree.setProperty (rig::name, file.getFileNameWithoutExtension().toUpperCase(), nullptr);
    // The name has been set by now, so the tree already carries it when it is saved.
    if (engine.saveRig (file))
        say ("SAVED  |  " + file.getFileNameWithoutExtension().toUpperCase() + "  |  EVERY PRODUCT WITH ITS SOUND");
    else
        say ("COULD NOT SAVE  |  " + file.getFullPathName());
    refreshHeader();
}

void MainComponent::openRigFile (const juce::File& file)
{
    juce::String error;
    if (engine.loadRig (file, error))
        say ("RIG  |  " + file.getFileNameWithoutExtension().toUpperCase() + "  |  OPENED (UNDO TAKES IT BACK)");
    else
        say ("RIG  |  " + file.getFileName() + "  |  " + error);
    // Done after a failed load as well, so pages and header match whatever rig the engine holds
    // then.
    rebuildPages();
}

void MainComponent::renameRig()
{
    // Nothing here deletes the dialog: the final `true` given to enterModalState makes JUCE delete
    // it once dismissed. That happens after the callback has run, so the callback can still read
    // the text field.
    auto* dialog = new juce::AlertWindow ("RENAME THE RIG", {}, juce::MessageBoxIconType::NoIcon);
    dialog->addTextEditor ("name", engine.rigTree[rig::name].toString());
    dialog->addButton ("RENAME", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<MainComponent> window (this);
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([window, dialog] (int result)
    {
        const auto text = dialog->getTextEditorContents ("name").trim();
        // CANCEL, a name of nothing but spaces and a window that has gone all leave the rig as it
        // is.
        if (result != 1 || text.isEmpty() || window == nullptr)
            return;
        auto& engine = window->engine;
        const auto name = text.toUpperCase();
        // On its own the rename starts a named undo step. Inside an open batch it starts none and
        // so becomes part of that batch.
        if (engine.batchDepth == 0)
            Engine::step (engine.undoManager, "NAME " + name);
        engine.rigTree.setProperty (rig::name, name, &engine.undoManager);
    }), true);
}

juce::File MainComponent::projectFolder (const juce::File& exports, const juce::String& rigName)
{
    // Through the engine's safe join: a name such as "~x" must not become another user's home.
    auto project = rig::childFile (exports, rigName, " Project");
    // Counts up to the first name not taken: with "DUB Project" and "DUB 2 Project" there, the
    // result is "DUB 3 Project". The folder is only named here, not created.
    for (int n = 2; project.exists(); ++n)
        project = rig::childFile (exports, rigName, " " + juce::String (n) + " Project");
    return project;
}

void MainComponent::exportToAbleton (int bars)
{
    // Characters a file name can't hold are removed, so "A/B" becomes "AB" and does not turn into
    // a folder inside a folder.
    const auto name = juce::File::createLegalFileName (engine.rigTree[rig::name].toString().toUpperCase().trim());
    const auto project = projectFolder (exportsFolder(), name);
    say ("EXPORT TO ABLETON  |  " + name + "  |  "
         + (bars < 1 ? juce::String ("WRITING THE LIVE SET...") : "PLAYING " + juce::String (bars) + " BARS FOR THE STEMS..."));

    juce::Component::SafePointer<MainComponent> window (this);
    // The export runs to its end inside the hook, on the message thread. Posting it lets this
    // function return first, which gives the window a chance to show the text said above.
    juce::MessageManager::callAsync ([window, project, bars]
    {
        // The call comes later, so both the window and its hook are checked again here.
        if (window == nullptr || ! window->hooks.exportAbleton)
            return;
        juce::File written;
        // The hook returns the line to show and reports the file it made through `written`. If no
        // such file exists, the message still appears but nothing is opened.
        window->say (window->hooks.exportAbleton (project, bars, written));
        if (written.existsAsFile())
        {
            reveal (project);
            openDocument (written);
        }
    });
}
} // namespace vesk::zanjara
