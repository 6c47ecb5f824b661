/*
 * Carries the program from start to quit. initialise takes the instance lock, opens the settings
 * and builds catalogue, devices, engine, audio and window in that order, since the later parts
 * refer to the earlier ones; shutdown stops the audio, saves the rig and settings, and takes the
 * parts down in reverse. The autosave and the remembered file written there decide what the next
 * start opens. Product windows are kept by field uid and show editors of plug-ins the engine
 * holds, so they close before the engine goes.
 */
#include "ZanjaraApplication.h"
#include "ExportHook.h"
#include "engine/SafeFile.h"
#include "engine/XmlRead.h"
#include "host/Fit.h"
#include "host/Settings.h"
#include "host/WindowCheck.h"
#include "window/UiCheck.h"
#include "engine/ZanjaraFactory.h"
#include "look/Skin.h"
#include <cstdio>

namespace vesk::zanjara
{
//==============================================================================
ZanjaraApplication::MainWindow::Shape::Shape (MainWindow& o) : owner (o)
{
    const auto least = fit::designSize (fit::kMinScale), most = fit::designSize (fit::kMaxScale);
    setSizeLimits (least.x, least.y, most.x, most.y);
}

ZanjaraApplication::MainWindow::Shape::~Shape() = default;

void ZanjaraApplication::MainWindow::Shape::resizeEnd()
{
    // Runs when a drag of the window's edge ends, so the new scale is reported once and not at
    // every step of the drag.
    if (owner.onScaleChanged && owner.content != nullptr)
        owner.onScaleChanged (fit::canvasScale (owner.content->getWidth(), owner.content->getHeight()));
}

ZanjaraApplication::MainWindow::MainWindow (const juce::String& title, MainComponent* c, std::function<void()> close)
    : juce::DocumentWindow (title, getPalette (currentSkin()).p0, juce::DocumentWindow::allButtons, true),
      content (c),
      onClose (std::move (close)),
      shape (*this)
{
    setUsingNativeTitleBar (true);
    setContentNonOwned (content, true);
    setConstrainer (&shape);
    setResizable (true, false);
    shape.checkComponentBounds (this);
    centreWithSize (fit::kDesignWidth, fit::kDesignHeight);
    setVisible (true);
    windowCheck (*this);
}

ZanjaraApplication::MainWindow::~MainWindow()
{
    // shape is a member and is destroyed before the base window, which must not keep a pointer to
    // it. The content is let go as well because the application still owns it.
    setConstrainer (nullptr);
    clearContentComponent();
}

void ZanjaraApplication::MainWindow::focusGained (FocusChangeType)
{
    // The frame would keep the keys: SPACE, ctrl-Z and Esc reach the content from the first
    // moment the window has the keyboard, without a click into it.
    if (content != nullptr)
        content->grabKeyboardFocus();
}

void ZanjaraApplication::MainWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}

void ZanjaraApplication::MainWindow::setScale (float scale, bool centre)
{
    // A saved or chosen scale can be too large for the present screen, so it is fitted to the free
    // area before the size is worked out.
    scale = fit::fitScale (scale, fit::freeArea (this));
    const auto size = fit::designSize (scale);
    if (content != nullptr)
        content->setSize (size.x, size.y);

    const auto area = fit::freeArea (this);
    if (centre)
    {
        centreWithSize (getWidth(), getHeight());
        return;
    }
    const auto inside = fit::keepInside (getBounds(), area);
    if (inside != getBounds())
        setBounds (inside);
}

//==============================================================================
ZanjaraApplication::ZanjaraApplication() = default;

ZanjaraApplication::~ZanjaraApplication() = default;

bool ZanjaraApplication::moreThanOneInstanceAllowed()
{
#if JUCE_LINUX || JUCE_BSD
    // JUCE's own check cannot hand a command line over here (its broadcast is empty on Linux)
    // and locks one file for the whole machine; the application keeps a lock per user instead.
    return true;
#else
    // JUCE then ends the second start and passes its command line to anotherInstanceStarted.
    return false;
#endif
}

juce::File ZanjaraApplication::settingsFile()
{
    return Catalog::settingsFolder().getChildFile ("settings.xml");
}

juce::File ZanjaraApplication::lastRigFile()
{
    return Catalog::settingsFolder().getChildFile ("last" + rig::kFileExtension);
}

juce::File ZanjaraApplication::keepUnreadable (const juce::File& autosave)
{
    return setAsideUnreadable (autosave);
}

bool ZanjaraApplication::takeInstanceLock (const juce::String& commandLine)
{
#if JUCE_LINUX || JUCE_BSD
    const auto folder = Catalog::settingsFolder().getFullPathName();
    // The name comes from the settings folder, which differs per user, so two users can each run
    // the program. Hashing keeps the path's slashes out of the lock name.
    instanceLock = std::make_unique<juce::InterProcessLock> (
        "VESK HOST " + juce::String::toHexString (folder.hashCode64()));
    // Zero means one try without waiting. Once taken, the lock is not released in shutdown, so it
    // still guards the autosave written there.
    if (instanceLock->enter (0))
        return true;

    instanceLock.reset();
    juce::String text = "vesk-host: VESK HOST is already running for this user";
    if (commandLine.trim().isNotEmpty())
        text << "; it cannot be handed " << commandLine.trim().quoted() << ": open the rig from its RIG menu";
    std::fputs ((text + "\n").toRawUTF8(), stderr);
    return false;
#else
    juce::ignoreUnused (commandLine);
    return true;
#endif
}

void ZanjaraApplication::initialise (const juce::String& commandLine)
{
    // Without a display the window would be placed on a screen that is not there.
    if (! fit::hasDisplay())
    {
        std::fputs ("vesk-host: the window needs an X display and none was found; "
                    "--list, --render and --export run without one\n", stderr);
        // The quit is carried out after initialise returns; engine is still null then, and
        // shutdown leaves without saving.
        setApplicationReturnValue (1);
        quit();
        return;
    }
    if (! takeInstanceLock (commandLine))
    {
        setApplicationReturnValue (1);
        quit();
        return;
    }
    quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });
    removeLeftovers();

    juce::PropertiesFile::Options options;
    options.applicationName = "settings";
    options.filenameSuffix = ".xml";
    options.folderName = rig::kProgramFolder;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    // JUCE would put these options under ~/Quarnwick on Linux: the file is named here so that it
    // lies beside "plugins.xml" and the autosave on every system.
    settings = openSettings (settingsFile(), options);

    catalog = std::make_unique<Catalog>();
    // Products already known spare this start a scan; the rescan hook forces one when the user
    // asks.
    if (catalog->products().empty())
        catalog->scan (false);

    devices = std::make_unique<Devices>();

    engine = std::make_unique<Engine> (*catalog, *devices);
    engine->onFieldGone = [this] (const juce::String& uid) { productWindows.erase (uid); };

    // The remembered file belongs to the rig that was autosaved: beside a factory or empty rig it
    // would have ctrl-S write that rig over the user's file, so the first save asks where.
    const auto rigFile = settings->getValue ("rigFile");
    const bool autosaveLoaded = loadFirstRig();
    engine->currentFile = autosaveLoaded && juce::File::isAbsolutePath (rigFile) ? juce::File (rigFile) : juce::File();
    engine->undoManager.clearUndoHistory();

    const auto audioState = rig::readXml (settings->getValue ("audio"));
    // Asks for up to two inputs and two outputs. With no saved state, or one whose device does not
    // open, the true lets JUCE choose the default device.
    deviceManager.initialise (2, 2, audioState.get(), true, {}, nullptr);

    if (AudioCheck::setting().isNotEmpty())
        audioCheck = std::make_unique<AudioCheck> (player);
    player.setProcessor (engine.get());
    deviceManager.addAudioCallback (&audioCallback());

    MainComponent::Hooks hooks;
    hooks.openProduct = [this] (const juce::String& uid) { openProduct (uid); };
    hooks.setScale = [this] (float scale)
    {
        if (mainWindow != nullptr)
            mainWindow->setScale (scale, false);
    };
    hooks.rescan = [this]
    {
        catalog->scan (true);
        engine->loadReasons.clear();
        // sync runs here at once, so an update already queued is dropped rather than left to run
        // after it.
        engine->cancelPendingUpdate();
        engine->sync();
    };
    hooks.exportAbleton = [this] (const juce::File& folder, int bars, juce::File& written)
    {
        return exportFromWindow (*engine, *catalog, folder, bars, written);
    };
    hooks.deviceManager = &deviceManager;
    hooks.settings = settings.get();
    mainComponent = std::make_unique<MainComponent> (*engine, std::move (hooks));

    mainWindow = std::make_unique<MainWindow> ("VESK HOST", mainComponent.get(), [this] { systemRequestedQuit(); });
    mainWindow->setScale ((float) settings->getDoubleValue ("scale", 1.0), true);
    mainWindow->onScaleChanged = [this] (float scale)
    {
        settings->setValue ("scale", (double) scale);
        settings->saveIfNeeded();
    };
    uiCheck (uiKeysLine (*mainComponent));

    // The diagnostic can start the transport, so that a rig that plays from the play head sounds.
    if (AudioCheck::setting() == "play")
        engine->clock.playRequest.store (1);
}

void ZanjaraApplication::removeLeftovers()
{
    // Only here, with the instance lock held: no other window of this user is writing.
    for (const auto& folder : { Catalog::settingsFolder(), MainComponent::rigsFolder() })
        if (const int removed = removeLeftoversOfWrites (folder); removed > 0)
            std::fputs (("vesk-host: removed " + juce::String (removed) + " partial file" + (removed == 1 ? "" : "s")
                         + " of an interrupted save from " + folder.getFullPathName().quoted() + "\n").toRawUTF8(), stderr);
}

// Tries the autosave, then the first factory rig whose products are all installed, then an empty
// rig. Returns true only for the autosave, which is how initialise knows whether the remembered
// file still belongs to the open rig.
bool ZanjaraApplication::loadFirstRig()
{
    const auto last = lastRigFile();
    if (last.existsAsFile())
    {
        juce::String error;
        if (engine->loadRig (last, error))
            return true;

        // The next autosave would replace a rig that only this start failed to read.
        const auto kept = keepUnreadable (last);
        std::fputs (("vesk-host: the autosaved rig could not be read (" + error + ")"
                     + (kept != juce::File() ? "; kept as " + kept.getFullPathName().quoted() : juce::String())
                     + "\n").toRawUTF8(), stderr);
    }

    juce::ValueTree tree;
    for (const auto& candidate : factory::rigs())
    {
        // One missing product rules a rig out: with two needs and the second not found, the search
        // goes on to the next candidate. A rig without needs passes this test at once.
        bool complete = true;
        for (const auto& need : candidate.needs)
        {
            ProductInfo info;
            if (! catalog->find (need, "VST3", info))
            {
                complete = false;
                break;
            }
        }
        if (complete && candidate.build)
        {
            tree = candidate.build (*catalog);
            break;
        }
    }
    if (! tree.isValid())
        tree = rig::empty ("NEW RIG");
    engine->loadRigTree (tree, "OPENED");
    return false;
}

juce::AudioIODeviceCallback& ZanjaraApplication::audioCallback()
{
    // Must give the same object when the callback is added and when it is removed, so audioCheck
    // may not be made or dropped in between.
    if (audioCheck != nullptr)
        return *audioCheck;
    return player;
}

void ZanjaraApplication::shutdown()
{
    // initialise left early, before a rig was loaded, so there is nothing to save.
    if (engine == nullptr)
        return;

    if (mainComponent != nullptr)
    {
        uiCheck (uiCheckLine (*mainComponent));
        uiCheck (uiStateLine (*mainComponent));
    }
    // Editors go while their processors still exist: a plug-in must outlive its editor.
    productWindows.clear();

    // Once this returns the device no longer calls in, and the engine can be taken from the player
    // and later deleted.
    deviceManager.removeAudioCallback (&audioCallback());
    player.setProcessor (nullptr);

    // JUCE gives null when no device setup was chosen explicitly; the stored value then stays as
    // it was.
    if (const auto state = deviceManager.createStateXml())
        settings->setValue ("audio", state->toString());

    // Read before the autosave, so that the user's own file is remembered whatever saveRig does to
    // currentFile.
    const auto remembered = engine->currentFile;
    if (! engine->saveRig (lastRigFile()))
        std::fputs (("vesk-host: the rig could not be autosaved to " + lastRigFile().getFullPathName().quoted() + "\n").toRawUTF8(), stderr);
    settings->setValue ("rigFile", remembered == juce::File() ? juce::String() : remembered.getFullPathName());
    settings->saveIfNeeded();

    if (audioCheck != nullptr)
    {
        std::fputs ((audioCheck->report (engine->blockCount.load()) + "\n").toRawUTF8(), stdout);
        std::fflush (stdout);
    }

    // Each goes before what it points to: the window shows the component, the component refers to
    // the engine, and the engine to devices and catalogue.
    mainWindow.reset();
    mainComponent.reset();
    engine.reset();
    devices.reset();
    catalog.reset();
    quitSignals.reset();
}

void ZanjaraApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    const auto path = commandLine.unquoted();
    // A relative path would be resolved against this program's working folder, not that of the
    // start that sent it.
    if (mainComponent == nullptr || ! juce::File::isAbsolutePath (path))
        return;

    const juce::File file (path);
    if (file.hasFileExtension (rig::kFileExtension) && file.existsAsFile())
        mainComponent->openRigFile (file);
}

void ZanjaraApplication::systemRequestedQuit()
{
    quit();
}

void ZanjaraApplication::openProduct (const juce::String& uid)
{
    if (const auto open = productWindows.find (uid); open != productWindows.end())
    {
        open->second->toFront (true);
        return;
    }
    if (engine == nullptr)
        return;

    juce::String why;
    auto window = makeProductWindow (*engine, uid, why);
    if (window == nullptr)
    {
        if (mainComponent != nullptr)
            mainComponent->say (why);
        return;
    }

    // Erased on a later turn of the loop: the window must not be deleted inside its own button handler.
    window->onClose = [this, uid] { juce::MessageManager::callAsync ([this, uid] { productWindows.erase (uid); }); };
    // If the field goes before that later turn, onFieldGone has already removed the entry and the
    // second erase finds nothing.
    productWindows[uid] = std::move (window);
}
} // namespace vesk::zanjara
