#pragma once

#include "host/AudioCheck.h"
#include "host/app/ProductWindow.h"
#include "host/QuitSignals.h"
#include "host/ZanjaraCatalog.h"
#include "host/ZanjaraPorts.h"
#include "engine/Engine.h"
#include "window/ZanjaraMain.h"
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <map>
#include <memory>

namespace vesk::zanjara
{
/** The application of a window run: builds the settings, the catalog, the MIDI ports, the
    engine, the first rig, the audio device and the windows, in that order, and takes them down
    again at shutdown with the autosave. The command line runs before any of this (see main). */
class ZanjaraApplication : public juce::JUCEApplication
{
public:
    /** The main window around the content; it does not own the content. */
    class MainWindow : public juce::DocumentWindow
    {
    public:
        /** The window's size limits: half to 1.75 times the canvas. Reports the scale when a
            user's resize ends. */
        class Shape : public juce::ComponentBoundsConstrainer
        {
        public:
            explicit Shape (MainWindow& owner);
            ~Shape() override;
            void resizeEnd() override;

            MainWindow& owner;
        };

        MainWindow (const juce::String& title, MainComponent* content, std::function<void()> onClose);
        ~MainWindow() override;

        void closeButtonPressed() override;
        void focusGained (FocusChangeType) override;

        /** Sizes the content for a scale that fits the screen, then centres the window or keeps it
            inside the free area. */
        void setScale (float scale, bool centre);

        std::function<void (float)> onScaleChanged;
        MainComponent* content = nullptr;
        std::function<void()> onClose;
        Shape shape;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    ZanjaraApplication();
    ~ZanjaraApplication() override;

    const juce::String getApplicationName() override { return "VESK HOST"; }
    const juce::String getApplicationVersion() override { return "0.4.1"; }
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    /** Opens the product window of a field, or brings it to the front. */
    void openProduct (const juce::String& uid);

    /** The autosaved rig beside the settings. */
    static juce::File lastRigFile();

    /** The settings file, beside the product cache. */
    static juce::File settingsFile();

    /** Where an autosave that cannot be read is kept, so the next autosave does not replace it. */
    static juce::File keepUnreadable (const juce::File& autosave);

    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<Catalog> catalog;
    std::unique_ptr<Devices> devices;
    std::unique_ptr<Engine> engine;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    std::unique_ptr<AudioCheck> audioCheck;
    std::unique_ptr<MainComponent> mainComponent;
    std::unique_ptr<MainWindow> mainWindow;
    std::map<juce::String, std::unique_ptr<ProductWindow>> productWindows;

private:
    bool takeInstanceLock (const juce::String& commandLine);
    /** True when the autosave was loaded; false when the start fell back to a factory or empty rig. */
    bool loadFirstRig();
    void removeLeftovers();
    juce::AudioIODeviceCallback& audioCallback();

    std::unique_ptr<juce::InterProcessLock> instanceLock;
    std::unique_ptr<QuitSignals> quitSignals;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanjaraApplication)
};
} // namespace vesk::zanjara
