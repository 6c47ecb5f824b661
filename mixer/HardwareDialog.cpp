/*
 * Collects the settings of an outside instrument in a modal window and writes them to the rig as
 * one FIELD. showHardwareDialog fills the controls from the field with the given uid, or from
 * defaults when there is none, and returns. When the window is accepted, its callback turns the
 * controls into Values through read, then hands them to addBox for a new field or keepBox for an
 * existing one. The combo boxes are read back by index, so the order of their items is part of the
 * data: changing a list means changing read as well.
 */
#include "HardwareDialog.h"
#include "engine/RigEdits.h"
#include "look/Shown.h"
#include <cmath>

namespace vesk::zanjara::ui
{
namespace
{
// Row 0 of the port list. read turns that row into an empty port, so this text is not stored in
// the rig.
const juce::String kNoPort { "(NO MIDI: AUDIO ONLY)" };

// Gives at least one pair, even with 0 or 1 inputs, so the box has a row to select. An odd last
// channel is left out: 5 inputs give 1-2 and 3-4.
juce::StringArray pairItems (int inputChannels)
{
    juce::StringArray items;
    for (int k = 1; k <= juce::jmax (1, inputChannels / 2); ++k)
        items.add ("INPUTS " + juce::String (2 * k - 1) + "-" + juce::String (2 * k));
    return items;
}

// The row index is the stored channel number: 0 is AS IT COMES, 1 to 16 are the MIDI channels.
juce::StringArray channelItems()
{
    juce::StringArray items { "AS IT COMES" };
    for (int c = 1; c <= 16; ++c)
        items.add ("CHANNEL " + juce::String (c));
    return items;
}

// Typed text: its leading number, 0 without one, never outside 0..250.
double lateFrom (const juce::String& text)
{
    const double ms = text.trim().getDoubleValue();
    // NaN has to be caught first: it fails both comparisons inside jlimit and would come out
    // unchanged.
    return std::isnan (ms) ? 0.0 : juce::jlimit (0.0, 250.0, ms);
}

// What the dialog holds, in plain values. An empty port means no MIDI out; pairIndex counts from
// 0, while rig::hwPair counts from 1.
struct Values
{
    juce::String name, port;
    int channel = 0, pairIndex = 0;
    double late = 0.0;
};

// `ports` must be the list the port box was filled with, since the selected index is looked up in
// it.
Values read (juce::AlertWindow& w, const juce::StringArray& ports)
{
    Values v;
    v.name = w.getTextEditorContents ("name").trim().toUpperCase();
    const int portIndex = w.getComboBoxComponent ("port")->getSelectedItemIndex();
    // Row 0 and -1 (nothing selected) both end as an empty port.
    v.port = portIndex > 0 && portIndex < ports.size() ? ports[portIndex] : juce::String();
    v.channel = juce::jlimit (0, 16, w.getComboBoxComponent ("channel")->getSelectedItemIndex());
    v.pairIndex = juce::jmax (0, w.getComboBoxComponent ("pair")->getSelectedItemIndex());
    v.late = lateFrom (w.getTextEditorContents ("late"));
    return v;
}

// Takes the values by copy because an empty name is filled in here, before it is used in the
// step's label, the field and the message.
void addBox (Engine& engine, Values v, const std::function<void (const juce::String&)>& say)
{
    if (v.name.isEmpty())
        v.name = "MY SYNTH";

    const auto uid = rig::newUid();
    {
        // One step: the operations below open none of their own while the batch stands.
        const Batch batch (engine, "ADD " + v.name + " (HARDWARE)");
        // The field is filled while it is still outside the tree, so its properties need no undo
        // manager. The append below is the one action that adds or takes away the whole node.
        juce::ValueTree f (rig::FIELD);
        f.setProperty (rig::uid, uid, nullptr);
        f.setProperty (rig::product, v.name, nullptr);
        f.setProperty (rig::format, juce::String(), nullptr);
        f.setProperty (rig::kind, rig::kHardware, nullptr);
        f.setProperty (rig::on, true, nullptr);
        f.setProperty (rig::level, 1.0, nullptr);
        f.setProperty (rig::hwPort, v.port, nullptr);
        f.setProperty (rig::hwChannel, v.channel, nullptr);
        f.setProperty (rig::hwPair, juce::jlimit (1, 16, v.pairIndex + 1), nullptr);
        f.setProperty (rig::late, v.late, nullptr);
        engine.rigTree.getOrCreateChildWithName (rig::FIELDS, &engine.undoManager).appendChild (f, &engine.undoManager);

        // The gate names its source by "field:" and the new uid, so it leads from this field to
        // the main output.
        engine.addGate (rig::kAudio, "field:" + uid, rig::kMain);
        if (v.port.isNotEmpty() && ! engine.portOn ("out", v.port))
            engine.setPortOn ("out", v.port, true);
    }

    // The pair counted from 1 gives the input numbers: p = 2 reads as INPUTS 3-4.
    const int p = v.pairIndex + 1;
    if (say)
        say ("HARDWARE  |  " + v.name + "  |  DIG MIDI INTO IT FROM A KEYBOARD, ILVEN OR A SEQUENCER; ITS SOUND COMES BACK ON INPUTS "
             + juce::String (2 * p - 1) + "-" + juce::String (2 * p));
}

// Looks the field up again by uid, because it may have gone while the dialog was open; then
// nothing is written and no step is opened.
void keepBox (Engine& engine, const juce::String& uid, const Values& v)
{
    auto f = engine.field (uid);
    if (! f.isValid())
        return;

    // Inside a standing batch the writes join its step instead of starting their own.
    if (engine.batchDepth == 0)
        Engine::step (engine.undoManager, v.name + " (HARDWARE)");
    auto* undo = &engine.undoManager;
    f.setProperty (rig::product, v.name, undo);
    f.setProperty (rig::hwPort, v.port, undo);
    f.setProperty (rig::hwChannel, v.channel, undo);
    f.setProperty (rig::hwPair, juce::jlimit (1, 16, v.pairIndex + 1), undo);
    f.setProperty (rig::late, v.late, undo);
}
} // namespace

void showHardwareDialog (Engine& engine, const juce::String& uid, std::function<void (const juce::String&)> say)
{
    // An empty or unknown uid gives an invalid tree, and that alone makes this a new box.
    const auto existing = engine.field (uid);
    const bool isNew = ! existing.isValid();

    auto window = std::make_unique<juce::AlertWindow> (
        isNew ? "A BOX ON YOUR DESK" : "BOX SETTINGS",
        "Its MIDI goes out to a port; its sound comes back on your interface's inputs, onto the rig like a VESK product.",
        juce::MessageBoxIconType::NoIcon, nullptr);

    juce::StringArray ports { kNoPort };
    ports.addArray (engine.hub.outputs());
    const auto pairs = pairItems (engine.getTotalNumInputChannels());

    window->addTextEditor ("name", isNew ? juce::String ("MY SYNTH") : existing[rig::product].toString(), "NAME");
    window->addComboBox ("port", ports, "MIDI OUT");
    window->addComboBox ("channel", channelItems(), "CHANNEL");
    window->addComboBox ("pair", pairs, "ITS AUDIO IN");
    window->addTextEditor ("late", isNew ? juce::String ("0") : juce::String (shown (existing.getProperty (rig::late, 0.0), 0.0), 1),
                           "LATE (ms): how late its sound comes back");

    // A new box starts on the first real port if there is one, otherwise on row 0.
    int portItem = isNew && ports.size() > 1 ? 1 : 0;
    if (! isNew)
    {
        const auto hwPort = existing[rig::hwPort].toString();
        // The search starts at 1 so that row 0 cannot match by its text. A port that is not in the
        // list gives -1, which becomes row 0.
        portItem = hwPort.isEmpty() ? 0 : juce::jmax (0, ports.indexOf (hwPort, false, 1));
    }
    const auto quiet = juce::dontSendNotification;
    window->getComboBoxComponent ("port")->setSelectedItemIndex (portItem, quiet);
    window->getComboBoxComponent ("channel")->setSelectedItemIndex (isNew ? 0 : (int) existing.getProperty (rig::hwChannel, 0), quiet);
    // The stored pair counts from 1 and may lie beyond the inputs there are now: pair 3 with two
    // pairs listed selects index 1.
    window->getComboBoxComponent ("pair")->setSelectedItemIndex (
        isNew ? 0 : juce::jlimit (0, pairs.size() - 1, (int) existing.getProperty (rig::hwPair, 1) - 1), quiet);

    window->addButton (isNew ? "ADD IT" : "KEEP", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The modal manager deletes the window after this callback has read it.
    auto* shown = window.release();
    // The engine is held by plain address, so it must outlive the dialog. The uid and ports are
    // copies, because this function has returned by the time the callback runs.
    shown->enterModalState (true, juce::ModalCallbackFunction::create (
                                      [e = &engine, uid, isNew, w = juce::Component::SafePointer<juce::AlertWindow> (shown),
                                       ports, say = std::move (say)] (int result)
                                      {
                                          // 1 is the ADD IT or KEEP button; any other result
                                          // leaves the rig as it was.
                                          if (result != 1 || w == nullptr)
                                              return;
                                          const auto values = read (*w, ports);
                                          if (isNew)
                                              addBox (*e, values, say);
                                          else
                                              keepBox (*e, uid, values);
                                      }),
                            true);
}
} // namespace vesk::zanjara::ui
