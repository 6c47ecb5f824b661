#pragma once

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

        MainComponent& owner;

    private:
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

    /** Opens a rig file and says how that went. Message thread only. */
    void openRigFile (const juce::File& file);

    /** Shows the credits page over the canvas, closing any open dock or panel first. */
    void showThanks();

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
    std::unique_ptr<juce::FileChooser> chooser;
    juce::String status;
    juce::uint32 statusTime = 0;
    juce::Rectangle<int> pageArea;

private:
    void buildHeader();
    void buildPages();
    void repaintCanvas (juce::Rectangle<int> canvasArea);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
} // namespace vesk::zanjara
