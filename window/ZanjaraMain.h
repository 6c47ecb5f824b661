#pragma once

#include "CanvasUnderlay.h"
#include "FileDialog.h"
#include "engine/Engine.h"
#include "look/IconKey.h"
#include "look/Learnable.h"
#include "look/LookAndFeel.h"
#include "look/SkinKey.h"
#include "look/TempoField.h"
#include "look/Thanks.h"
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>
#include <memory>

namespace vesk::zanjara
{
namespace ui
{
class DitchView;
class GatesView;
class RiverView;
class MixerView;
class SceneBar;
class RandomDock;
class HistoryPanel;
} // namespace ui

/** The BAR counter's text for a transport position in quarter notes: "BAR 3.2" for 9.5. */
juce::String barText (double quarters);

/** Whether a status text set at the millisecond counter value `since` is due to go at `now`: more
    than 6 s on, counted modulo 2^32, and no MIDI learn waiting. */
bool statusExpired (juce::uint32 now, juce::uint32 since, bool learnWaiting);

/** The main window's content: a 1180 by 720 design canvas scaled uniformly into the window,
    holding the header, the status line, the four pages, the scene bar, the docks and the credits. */
class MainComponent : public juce::Component,
                      public juce::Timer,
                      public juce::ValueTree::Listener
{
public:
    /** What the application gives the content; any function may be empty. */
    struct Hooks
    {
        std::function<void (const juce::String& uid)> openProduct;
        std::function<void (float scale)> setScale;
        std::function<void()> rescan;
        std::function<juce::String (const juce::File& folder, int bars, juce::File& written)> exportAbleton;
        juce::AudioDeviceManager* deviceManager = nullptr;
        juce::PropertiesFile* settings = nullptr;
    };

    enum Page
    {
        ditchPage = 0,
        gatesPage = 1,
        riverPage = 2,
        mixerPage = 3
    };

    /** The design canvas: the only child of the content; every visible control is its child. */
    class Content : public juce::Component
    {
    public:
        explicit Content (MainComponent& owner);
        ~Content() override;

        void paint (juce::Graphics&) override;
        void resized() override;

        /** The canvas's first layer (CanvasUnderlay), in canvas units: what lies under every page. */
        void paintUnderlay (juce::Graphics&);

        MainComponent& owner;

    private:
        CanvasUnderlay underlay;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    MainComponent (Engine& engine, Hooks hooks);
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void timerCallback() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    /** Shows one page, rebuilding THE GATES and THE RIVER on every entry. */
    void showPage (Page p);

    /** Places every child of the canvas, in canvas units. */
    void layoutContent();

    /** Shows a text in the status line in place of the last one. Message thread only. */
    void say (const juce::String& text);

    /** Brings the header's texts and the tempo in step with the rig. */
    void refreshHeader();

    /** Opens a rig file, says how that went and rebuilds the pages. Message thread only. */
    void openRigFile (const juce::File& file);

    /** THE RIG menu: factory rigs, MY RIGS, new, open, save, rename, the folders, the export. */
    void showRigMenu();
    /** THE RIG menu as it opens now; `listed` gets the MY RIGS files its items stand for. */
    juce::PopupMenu rigMenu (juce::Array<juce::File>& listed) const;
    /** Acts on an id of THE RIG menu; `listed` are the MY RIGS files as the menu showed them. */
    void rigMenuChosen (int id, const juce::Array<juce::File>& listed);
    /** Saves to the current file, or asks where (always with save-as). */
    void saveRig (bool saveAs);
    /** The file the SAVE dialog suggests: the rig's name made a legal file name, in the rigs folder. */
    juce::File suggestedRigFile() const;
    /** Writes the rig to a file the user chose, naming a still unnamed rig after it. */
    void writeRig (juce::File file);
    /** Renames the rig from a small dialog. */
    void renameRig();
    /** Exports the Live set into a new project folder under Exports, with that many bars of stems. */
    void exportToAbleton (int bars);
    /** The user's rigs folder (not created). */
    static juce::File rigsFolder();
    /** The project folder an export of a rig of that name goes to: the first that does not exist. */
    static juce::File projectFolder (const juce::File& exports, const juce::String& rigName);
    /** THE DITCH, THE GATES, THE RIVER and THE MIXER rebuilt, then the header: after a rig change. */
    void rebuildPages();

    /** PLAY / STOP: stops, or starts from bar 1 (from where it stopped with `carryOn`). */
    void pressPlay (bool carryOn);
    /** REC: arms, cancels an armed take, or ends a running one on the next bar line. */
    void pressRec();
    /** Ends a running take on the next bar line, as REC and Esc do. */
    void endTakeOnNextBar();
    /** The Esc chain: lets go of the first thing that waits or is open. */
    void escape();

    /** The MIDI menu: learn TEMPO and PLAY / STOP, the bindings, the controller file. */
    void showMidiMenu();
    /** The MIDI menu as it opens now; `targets` gets the learned targets its items stand for. */
    juce::PopupMenu midiMenu (juce::StringArray& targets) const;
    void midiMenuChosen (int id, const juce::StringArray& targets);
    /** The controller's custom-mode file in the VESK ZANJARA music folder. */
    static juce::File controllerFile();

    /** The SKIN and SIZE menu. */
    void showSkinMenu();
    /** The SKIN and SIZE menu as it opens now, for a screen's free area and a window scale. */
    static juce::PopupMenu skinMenu (juce::Rectangle<int> freeArea, float scale);
    void skinMenuChosen (int id);
    /** Switches the skin, recolours everything and stores it. */
    void applySkin (Skin skin);

    /** The + ADD menu at its key: a product, a hardware box, or a new look for products. */
    void showAddMenu();

    /** Shows the credits page over the canvas, closing any open dock or panel first. */
    void showThanks();

    /** Opens or closes the RANDOM dock, the RESET dock, the HISTORY panel; opening one closes
        the others and the credits first. A dock's state is kept in the settings. */
    void toggleRandom();
    void toggleReset();
    void toggleHistory();

    /** Canvas units to the content's pixels: scaled uniformly and centred. */
    juce::AffineTransform canvasTransform() const;

    /** Where an open dock lies, in canvas units: the RANDOM dock (6 chips a row) or the RESET
        dock (8 a row), as tall as its rows of chips need. */
    static juce::Rectangle<int> dockBounds (bool reset, int chips);

    /** The right edge of the wordmark area, in canvas units. */
    static int wordmarkWidth();

    Engine& engine;
    Hooks hooks;
    LookAndFeel lookAndFeel;
    Content content { *this };
    Page page = ditchPage;
    juce::TextButton rigButton, saveButton { "SAVE" }, addButton { "+ ADD" };
    TempoField tempoField;
    ui::Learnable<juce::TextButton> playButton { "PLAY" }, recButton { "REC" };
    std::array<juce::TextButton, 4> tabs;
    ui::IconKey randomKey, undoKey, redoKey, historyKey, resetKey, midiKey;
    SkinKey skinKey { "skin" };
    std::unique_ptr<ui::DitchView> ditch;
    std::unique_ptr<ui::GatesView> gates;
    std::unique_ptr<ui::RiverView> river;
    std::unique_ptr<ui::MixerView> mixer;
    std::unique_ptr<ui::SceneBar> sceneBar;
    std::unique_ptr<ui::RandomDock> randomDock, resetDock;
    std::unique_ptr<ui::HistoryPanel> history;
    juce::TooltipWindow tooltipWindow { nullptr, 650 };
    thanks::NameSpot nameSpot;
    thanks::Page thanksPage { "VESK HOST" };
    std::unique_ptr<FileDialog> chooser;
    juce::String status;
    juce::uint32 statusTime = 0;
    juce::Rectangle<int> pageArea;

private:
    void buildHeader();
    void buildPages();
    void repaintCanvas (juce::Rectangle<int> canvasArea);
    void installHeaderActions();
    void refreshKeys();
    /** The MIDI key's tooltip, while a learn waits or not. */
    static const char* midiTip (bool learnWaiting);
    void layoutPanels();
    void closeOtherPanels (const void* keep);
    void openPanel (juce::Component& panel, juce::Button& key);
    void panelClosed (juce::Button& key);
    void closeDock (std::unique_ptr<ui::RandomDock>& dock, juce::Button& key, const juce::String& settingsKey);
    void postToggle (void (MainComponent::*toggle)(), juce::Component* panel);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
} // namespace vesk::zanjara
