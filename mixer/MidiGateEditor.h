#pragma once

#include "engine/Engine.h"
#include "look/QuietSlider.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <vector>

namespace vesk::zanjara::ui
{
/** A note's name with sharps, middle C (60) being "C3"; empty outside 0..127. */
juce::String noteName (int note);

/** The SHAPE IT editor of one MIDI gate: eight value rows and four buttons in a call-out box. */
class MidiGateEditor : public juce::Component,
                       public juce::ValueTree::Listener
{
public:
    /** Shows an editor for the gate in a call-out box at the mouse; returns at once. */
    static void open (Engine& engine, const juce::String& gateUid, std::function<void (const juce::String&)> status);

    /** Closes every open editor and cuts it loose from the engine. The application calls it
        before the engine goes: JUCE deletes a parentless call-out only later. */
    static void closeAll();

    /** Every editor alive now (tests and closeAll). */
    static std::vector<MidiGateEditor*> openEditors();

    MidiGateEditor (Engine& engine, juce::String gateUid, std::function<void (const juce::String&)> status);
    ~MidiGateEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    struct Row
    {
        juce::String label;
        std::unique_ptr<QuietSlider> slider;
        std::unique_ptr<juce::TextButton> nextKey;
        /** The row's drag has raised the engine's batch depth (and opened its undo step). */
        bool raised = false;
    };

    void add (const juce::String& label, int lo, int hi, std::function<juce::String (int)> formatter, bool playable);
    void load();
    void store (bool newStep);

    /** True until closeAll has cut the editor loose. */
    bool attached() const noexcept { return engine != nullptr; }

    Engine* engine;
    juce::String gateUid;
    std::function<void (const juce::String&)> status;
    std::vector<Row> rows;
    juce::ToggleButton octaveBelow { "OCTAVE BELOW" };
    juce::ToggleButton octaveAbove { "OCTAVE ABOVE" };
    juce::TextButton allKeys { "ALL KEYS" };
    juce::TextButton plain { "PLAIN (EVERYTHING THROUGH)" };
    bool loading = false;

private:
    void detach();
    void tell (const juce::String& text) const;
    void awaitKey (Row& row);
    juce::String route() const;

    // A handle on the rig's shared tree: removing the listener stays safe whatever outlives what.
    juce::ValueTree watched;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiGateEditor)
};
} // namespace vesk::zanjara::ui
