#include "LearnMenu.h"

namespace vesk::zanjara
{
namespace
{
enum
{
    learnItem = 1,
    forgetItem = 2,
    cancelItem = 3
};

/** The first LINK of the target, or an invalid tree. */
juce::ValueTree bindingOf (const Engine& engine, const juce::String& target)
{
    for (const auto& link : engine.rigTree.getChildWithName (rig::LEARN))
        if (link[rig::target].toString() == target)
            return link;
    return {};
}
} // namespace

juce::PopupMenu learnMenu (const Engine& engine, const juce::String& target)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (engine.describeTarget (target) + "  |  MIDI");
    menu.addItem (learnItem, "MIDI LEARN  -  then move a knob or fader on your controller");
    if (const auto link = bindingOf (engine, target); link.isValid())
        menu.addItem (forgetItem, "FORGET MIDI  (CC " + juce::String ((int) link[rig::cc]) + ", channel "
                                      + juce::String ((int) link[rig::channel]) + ")");
    if (engine.learnTarget.isNotEmpty())
        menu.addItem (cancelItem, "CANCEL MIDI LEARN");
    return menu;
}

void learnChosen (Engine& engine, const juce::String& target, const juce::String& what, int result,
                  const std::function<void (const juce::String&)>& status)
{
    const auto say = [&status] (const juce::String& text)
    {
        if (status)
            status (text);
    };

    switch (result)
    {
        case learnItem:
            engine.learnTarget = target;
            say ("MIDI LEARN  |  " + what + "  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER");
            break;
        case forgetItem:
            engine.forget (target);
            say ("MIDI  |  " + what + "  |  FORGOTTEN");
            break;
        case cancelItem:
            engine.cancelLearn();
            say ("MIDI LEARN  |  CANCELLED");
            break;
        default:
            break;
    }
}

void showLearnMenu (Engine& engine, const juce::String& target, juce::Component* anchor,
                    std::function<void (const juce::String&)> status)
{
    // Only the items the menu showed can act, naming the control as it was named when the menu opened.
    auto menu = learnMenu (engine, target);
    const bool offeredForget = bindingOf (engine, target).isValid();
    const bool offeredCancel = engine.learnTarget.isNotEmpty();
    const auto what = engine.describeTarget (target);
    auto options = juce::PopupMenu::Options();
    if (anchor != nullptr)
        options = options.withTargetComponent (anchor);

    // The menu is modal: the mouse leaving the control for it never reaches the control, which
    // would stay drawn hot (the tempo field). Once the menu is gone it is drawn as the mouse is now.
    juce::Component::SafePointer<juce::Component> shownAt (anchor);
    menu.showMenuAsync (options, [&engine, target, what, status, offeredForget, offeredCancel, shownAt] (int result)
    {
        if (shownAt != nullptr)
            shownAt->repaint();
        if ((result == forgetItem && ! offeredForget) || (result == cancelItem && ! offeredCancel))
            return;
        learnChosen (engine, target, what, result, status);
    });
}
} // namespace vesk::zanjara
