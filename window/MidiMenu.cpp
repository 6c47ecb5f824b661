/*
 * Builds, shows and carries out the popup menu for MIDI learning. midiMenu fills a list of targets
 * in step with its submenu, showMidiMenu hands a copy of that list to the asynchronous callback,
 * and midiMenuChosen uses it to turn an item id back into a target. Choosing a learn item only
 * sets engine.learnTarget; while that is set, the next click on the key cancels the learn and
 * shows no menu.
 */
#include "ZanjaraMain.h"
#include "Reveal.h"
#include "engine/SafeFile.h"

// The MIDI key's menu: learn TEMPO and PLAY / STOP, the bindings, the controller's file.
namespace vesk::zanjara
{
namespace
{
// Each binding gets its own id from kForgetBase up, so fixed ids must stay below 100. 0 is not
// used, because JUCE returns it for a menu closed without a choice.
enum MidiMenuIds
{
    kLearnTempo = 1,
    kLearnPlay = 2,
    kHint = 3,
    kForgetAll = 4,
    kControllerFile = 9,
    kForgetBase = 100
};

} // namespace

juce::File MainComponent::controllerFile()
{
    return rig::programFolder (juce::File::userMusicDirectory).getChildFile ("VESK HOST - Launch Control XL 3.syx");
}

juce::PopupMenu MainComponent::midiMenu (juce::StringArray& targets) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("MIDI  |  THE RIG");
    menu.addItem (kLearnTempo, "MIDI LEARN  -  TEMPO");
    menu.addItem (kLearnPlay, "MIDI LEARN  -  PLAY / STOP");
    menu.addItem (kHint, "(EVERY FIELD'S LEVEL AND ON / OFF, AND EVERY GATE: RIGHT-CLICK IT)", false);

    // Cleared even when nothing is learned, so entries from an earlier call can't be matched with
    // this menu's ids.
    targets.clear();
    const auto learn = engine.rigTree.getChildWithName (rig::LEARN);
    if (learn.getNumChildren() > 0)
    {
        juce::PopupMenu learned;
        for (int i = 0; i < learn.getNumChildren(); ++i)
        {
            const auto link = learn.getChild (i);
            // One target is added per item, in the same order: the third binding, i = 2, gets id
            // 102, and midiMenuChosen finds it again at targets[102 - 100].
            targets.add (link[rig::target].toString());
            learned.addItem (kForgetBase + i, "FORGET  " + engine.describeTarget (targets[i]) + "  (CC " + link[rig::cc].toString()
                                                  + ", CH " + link[rig::channel].toString() + ")");
        }
        menu.addSubMenu ("LEARNED (" + juce::String (learn.getNumChildren()) + ")", learned);
        menu.addItem (kForgetAll, "FORGET ALL");
    }
    menu.addSeparator();
    menu.addItem (kControllerFile, "LAUNCH CONTROL XL 3: SAVE THE VESK HOST CUSTOM MODE (.syx)");
    return menu;
}

void MainComponent::showMidiMenu()
{
    if (engine.learnTarget.isNotEmpty())
    {
        engine.cancelLearn();
        say ("MIDI LEARN  |  CANCELLED");
        return;
    }

    juce::StringArray targets;
    auto menu = midiMenu (targets);
    juce::Component::SafePointer<MainComponent> window (this);
    // The menu returns its result after this function has ended, so the callback holds its own
    // copy of the targets. An id then still means the binding the user saw, even if the LEARN tree
    // has changed meanwhile.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&midiKey), [window, targets] (int id)
    {
        if (window != nullptr)
            window->midiMenuChosen (id, targets);
    });
}

void MainComponent::midiMenuChosen (int id, const juce::StringArray& targets)
{
    if (id == kLearnTempo)
    {
        engine.learnTarget = "tempo";
        say ("MIDI LEARN  |  TEMPO  |  MOVE A KNOB ON YOUR CONTROLLER");
    }
    else if (id == kLearnPlay)
    {
        engine.learnTarget = "play";
        say ("MIDI LEARN  |  PLAY / STOP  |  PRESS A BUTTON ON YOUR CONTROLLER");
    }
    else if (id == kForgetAll)
    {
        // The loop runs over the copied names and not over the LEARN tree, so it doesn't depend on
        // that tree while bindings are being forgotten.
        for (const auto& t : targets)
            engine.forget (t);
        say ("MIDI  |  EVERYTHING FORGOTTEN");
    }
    else if (id >= kForgetBase && id < kForgetBase + targets.size())
    {
        engine.forget (targets[id - kForgetBase]);
        say ("MIDI  |  FORGOTTEN");
    }
    else if (id == kControllerFile)
    {
        const auto file = controllerFile();
        // The folder may not be there on the first save. Where it exists already, this call
        // changes nothing.
        file.getParentDirectory().createDirectory();
        const auto bytes = engine.launchControlXL3Mode();
        if (writeReplacingStream (file, [&bytes] (juce::OutputStream& out) { out.write (bytes.getData(), bytes.getSize()); }))
        {
            reveal (file);
            say ("SAVED  |  IMPORT IT IN NOVATION COMPONENTS, SEND IT TO A CUSTOM MODE SLOT  |  "
                 "FADERS = STRIPS, KNOBS = SENDS + PANS, BUTTONS = SOLO + MUTE (CHANNEL 13)");
        }
    }
}
} // namespace vesk::zanjara
