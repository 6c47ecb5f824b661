/*
 * The dialog that adds or edits a hardware box is opened on a real engine, filled in and closed
 * with mouse clicks, and the result is read from the rig tree, the undo history and the status
 * texts. The fake port hub and the bus layout decide what the lists offer, so a test sets them
 * before open(). The dialog runs asynchronously: its callback does its work once the message loop
 * turns, which press() takes care of. An empty uid asks for a new box, the uid of an existing
 * field for its settings.
 */
#include "mixer/HardwareDialog.h"
#include "support/Gui.h"
#include "support/ReadyEngine.h"
#include <gtest/gtest.h>

namespace vesk::test
{
using zanjara::Engine;
namespace rig = zanjara::rig;

namespace
{
class HardwareDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VESK_NEEDS_DISPLAY();
        withInputs (2);
    }

    void TearDown() override
    {
        // More than one dialog can still be open, as some tests open one only to read it. Ending a
        // modal state takes that window out of the search, so the loop finishes. The pump then
        // runs the pending callbacks while the engine and said, which they refer to, still exist.
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
        pump();
    }

    // The dialog offers one pair for every two input channels: 2 give INPUTS 1-2 alone, 8 give
    // four pairs.
    void withInputs (int channels)
    {
        Engine::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (channels));
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        ASSERT_TRUE (engine.setBusesLayout (layout));
    }

    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    // The newest modal window is the one just opened, even above older ones. A reference cannot be
    // null, so a dialog that did not appear is reported by throwing.
    juce::AlertWindow& open (const juce::String& uid)
    {
        zanjara::ui::showHardwareDialog (engine, uid, [this] (const juce::String& text) { said.add (text); });
        auto* w = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        if (w == nullptr)
            throw std::runtime_error ("no dialog");
        return *w;
    }

    static juce::StringArray items (juce::AlertWindow& w, const char* combo)
    {
        juce::StringArray out;
        auto* box = w.getComboBoxComponent (combo);
        for (int i = 0; i < box->getNumItems(); ++i)
            out.add (box->getItemText (i));
        return out;
    }

    static juce::String selected (juce::AlertWindow& w, const char* combo) { return w.getComboBoxComponent (combo)->getText(); }

    /** Clicks a button of the dialog with the mouse and lets the callback run. */
    static void press (juce::AlertWindow& w, const juce::String& text)
    {
        for (auto* child : w.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
            {
                // A child's bounds are relative to the window, which is what the click expects.
                // The window may be gone after the pump, so the loop is left at once and the tests
                // do not touch w after a press.
                click (w, b->getBounds().getCentre().toFloat());
                pump();
                return;
            }
        ADD_FAILURE() << "no button " << text;
    }

    juce::String lastStep() const { return lastLabel (engine.undoManager); }

    juce::ValueTree fields() const { return engine.rigTree.getChildWithName (rig::FIELDS); }
    // New fields are appended, so the last child is the newest. With no fields the index is -1 and
    // an invalid tree comes back.
    juce::ValueTree box() const { return fields().getChild (fields().getNumChildren() - 1); }

    // Puts a box straight into the tree without the undo manager, so the history stays empty until
    // the dialog writes. Pair 2 means inputs 3-4, which the default stereo input does not have.
    juce::String existingBox (const juce::String& port)
    {
        juce::ValueTree f (rig::FIELD);
        f.setProperty (rig::uid, "00000000bb", nullptr).setProperty (rig::product, "OLD BOX", nullptr)
            .setProperty (rig::kind, rig::kHardware, nullptr).setProperty (rig::hwPort, port, nullptr)
            .setProperty (rig::hwChannel, 5, nullptr).setProperty (rig::hwPair, 2, nullptr).setProperty (rig::late, 12.5, nullptr);
        fields().appendChild (f, nullptr);
        return "00000000bb";
    }

    // Must stay above the two references, which are bound to its members in the order of
    // declaration.
    ReadyEngine ready;
    TestPortHub& hub = ready.hub;
    Engine& engine = ready.engine;
    juce::StringArray said;
};
} // namespace

TEST_F (HardwareDialog, NewBoxWithoutMidiOutputsIsAudioOnlyAndOneStep)
{
    auto& w = open ({});
    EXPECT_EQ (w.getName(), "A BOX ON YOUR DESK");
    EXPECT_EQ (items (w, "port"), juce::StringArray ({ "(NO MIDI: AUDIO ONLY)" }));
    EXPECT_EQ (items (w, "pair"), juce::StringArray ({ "INPUTS 1-2" }));
    // "AS IT COMES" and the 16 MIDI channels.
    EXPECT_EQ (items (w, "channel").size(), 17);
    EXPECT_EQ (selected (w, "channel"), "AS IT COMES");
    EXPECT_EQ (w.getTextEditorContents ("name"), "MY SYNTH");
    EXPECT_EQ (w.getTextEditorContents ("late"), "0");

    // Spaces around the name and small letters go in, and the trimmed name in capitals comes out,
    // in the field as well as in the step's label.
    w.getTextEditor ("name")->setText ("  warm pad ");
    press (w, "ADD IT");

    ASSERT_EQ (fields().getNumChildren(), 1);
    const auto f = box();
    EXPECT_EQ (f[rig::product].toString(), "WARM PAD");
    EXPECT_EQ (f[rig::kind].toString(), rig::kHardware);
    EXPECT_EQ (f[rig::hwPort].toString(), "");
    EXPECT_EQ ((int) f[rig::hwPair], 1);
    EXPECT_EQ (lastStep(), "ADD WARM PAD (HARDWARE)");
    EXPECT_EQ (entries (engine.undoManager), 1);
    EXPECT_TRUE (engine.findGate (rig::kAudio, "field:" + f[rig::uid].toString(), rig::kMain).isValid());
    EXPECT_EQ (said.strings.getLast(),
               "HARDWARE  |  WARM PAD  |  DIG MIDI INTO IT FROM A KEYBOARD, ILVEN OR A SEQUENCER; ITS SOUND COMES BACK ON INPUTS 1-2");
    EXPECT_EQ (engine.batchDepth, 0);

    // One undo has to remove both the field and the gate to the main out, since they were added as
    // one step.
    engine.undoManager.undo();
    EXPECT_EQ (fields().getNumChildren(), 0);
    EXPECT_EQ (engine.rigTree.getChildWithName (rig::GATES).getNumChildren(), 0);
}

TEST_F (HardwareDialog, NewBoxOnAPortAndAPairSwitchesThePortOnInTheSameStep)
{
    hub.outs = { "SYNTH", "DRUMS" };
    withInputs (8);
    auto& w = open ({});
    EXPECT_EQ (items (w, "port"), juce::StringArray ({ "(NO MIDI: AUDIO ONLY)", "SYNTH", "DRUMS" }));
    EXPECT_EQ (selected (w, "port"), "SYNTH");
    EXPECT_EQ (items (w, "pair"), juce::StringArray ({ "INPUTS 1-2", "INPUTS 3-4", "INPUTS 5-6", "INPUTS 7-8" }));

    // Indexes count from 0, stored pairs from 1: index 2 is stored as pair 3, inputs 5-6. For the
    // channel, index 0 is "AS IT COMES", so index 10 is channel 10.
    w.getComboBoxComponent ("pair")->setSelectedItemIndex (2);
    w.getComboBoxComponent ("channel")->setSelectedItemIndex (10);
    // The unit may be typed along with the number; 12.5 is what gets stored.
    w.getTextEditor ("late")->setText ("12.5 ms");
    press (w, "ADD IT");

    const auto f = box();
    EXPECT_EQ (f[rig::hwPort].toString(), "SYNTH");
    EXPECT_EQ ((int) f[rig::hwChannel], 10);
    EXPECT_EQ ((int) f[rig::hwPair], 3);
    EXPECT_EQ ((double) f[rig::late], 12.5);
    EXPECT_TRUE (engine.portOn ("out", "SYNTH"));
    EXPECT_EQ (entries (engine.undoManager), 1);
    EXPECT_TRUE (said.strings.getLast().endsWith ("ITS SOUND COMES BACK ON INPUTS 5-6"));

    // A port already ON is left alone: the second box adds no PORT write.
    const auto ports = engine.rigTree.getChildWithName (rig::PORTS).createCopy();
    auto& again = open ({});
    press (again, "ADD IT");
    EXPECT_TRUE (engine.rigTree.getChildWithName (rig::PORTS).isEquivalentTo (ports));
}

TEST_F (HardwareDialog, KeepRewritesTheBoxAndClampsItsLate)
{
    hub.outs = { "SYNTH" };
    const auto uid = existingBox ("SYNTH");

    auto& w = open (uid);
    EXPECT_EQ (w.getName(), "BOX SETTINGS");
    EXPECT_EQ (selected (w, "port"), "SYNTH");
    EXPECT_EQ (selected (w, "channel"), "CHANNEL 5");
    EXPECT_EQ (selected (w, "pair"), "INPUTS 1-2");   // pair 2 is beyond a stereo interface
    EXPECT_EQ (w.getTextEditorContents ("late"), "12.5");

    struct Case
    {
        const char* typed;
        double stored;
    };
    // The late value is held between 0 and 250, and text without a number counts as 0. Each case
    // opens the dialog anew on the box the previous case left.
    for (const auto& c : { Case { "300", 250.0 }, Case { "-5", 0.0 }, Case { "abc", 0.0 }, Case { "40 ms", 40.0 } })
    {
        auto& edit = open (uid);
        edit.getTextEditor ("late")->setText (c.typed);
        press (edit, "KEEP");
        EXPECT_EQ ((double) engine.field (uid)[rig::late], c.stored) << c.typed;
        EXPECT_EQ (lastStep(), "OLD BOX (HARDWARE)");
    }

    // A cleared name stays cleared on an edit.
    auto& cleared = open (uid);
    cleared.getTextEditor ("name")->setText ("");
    press (cleared, "KEEP");
    EXPECT_EQ (engine.field (uid)[rig::product].toString(), "");
    // With no name, the label is left with just the space and the suffix.
    EXPECT_EQ (lastStep(), " (HARDWARE)");
    EXPECT_EQ (fields().getNumChildren(), 1);
}

TEST_F (HardwareDialog, UnpluggedPortCancelAndAVanishedBox)
{
    const auto uid = existingBox ("GONE");
    auto& w = open (uid);
    // The stored port is not among the hub's outputs, so the list falls back to its first entry.
    // KEEP stores what the list shows, and the old port name is lost.
    EXPECT_EQ (selected (w, "port"), "(NO MIDI: AUDIO ONLY)");
    press (w, "KEEP");
    EXPECT_EQ (engine.field (uid)[rig::hwPort].toString(), "");

    const auto before = engine.rigTree.createCopy();
    auto& cancelled = open (uid);
    cancelled.getTextEditor ("name")->setText ("OTHER");
    press (cancelled, "CANCEL");
    EXPECT_TRUE (engine.rigTree.isEquivalentTo (before));

    // The box is deleted while its dialog is open. KEEP must notice that the uid no longer leads
    // to a field and must not bring the box back.
    auto& orphan = open (uid);
    fields().removeAllChildren (nullptr);
    press (orphan, "KEEP");
    EXPECT_EQ (fields().getNumChildren(), 0);
}
} // namespace vesk::test
