#pragma once

#include "support/Gui.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::test
{
/** A component put in a window of its own, fed mouse events through its window as the display
    delivers them: JUCE's own mouse source then knows which button is down on which control, so
    drags, double-clicks and "is the mouse down on it" behave as under a user's hand. */
class OnScreen
{
public:
    explicit OnScreen (juce::Component& c) : root (c)
    {
        root.setVisible (true);
        root.addToDesktop (0);
    }

    ~OnScreen()
    {
        juce::ModifierKeys::currentModifiers = {};
        juce::PopupMenu::dismissAllActiveMenus();
        root.removeFromDesktop();
    }

    /** One event at a point of `target`'s coordinates; the buttons in mods are those held after it. */
    void send (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods)
    {
        auto* peer = root.getPeer();
        jassert (peer != nullptr);
        time += 20;
        // The keys held come from the global modifiers, as the display's own events set them.
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, root.getLocalPoint (&target, at), mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    void click (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        const auto held = mods.isAnyMouseButtonDown() ? mods : mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        send (target, at, mods.withoutMouseButtons());
        send (target, at, held);
        send (target, at, mods.withoutMouseButtons());
        time += 600;   // the next click is a click of its own
    }

    void ctrlClick (juce::Component& target, juce::Point<float> at) { click (target, at, juce::ModifierKeys::ctrlModifier); }

    void rightClick (juce::Component& target, juce::Point<float> at)
    {
        click (target, at, juce::ModifierKeys::rightButtonModifier);
    }

    void doubleClick (juce::Component& target, juce::Point<float> at)
    {
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        send (target, at, {});
        send (target, at, left);
        send (target, at, {});
        send (target, at, left);
        send (target, at, {});
        time += 600;
    }

    /** Press at `from`, move through the points, release at the last one. */
    void drag (juce::Component& target, juce::Point<float> from, std::initializer_list<juce::Point<float>> through)
    {
        press (target, from);
        auto last = from;
        for (auto p : through)
        {
            send (target, p, juce::ModifierKeys::leftButtonModifier);
            last = p;
        }
        release (target, last);
    }

    void press (juce::Component& target, juce::Point<float> at)
    {
        send (target, at, {});
        send (target, at, juce::ModifierKeys::leftButtonModifier);
    }

    void moveHeld (juce::Component& target, juce::Point<float> at) { send (target, at, juce::ModifierKeys::leftButtonModifier); }

    void release (juce::Component& target, juce::Point<float> at)
    {
        send (target, at, {});
        time += 600;
    }

    /** Whether a popup menu is open; closes it. */
    static bool menuWasOpen() { return juce::PopupMenu::dismissAllActiveMenus(); }

    /** Lets the message loop deliver what is posted (modal results, async menus). */
    static void settle (int ms = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    juce::Component& root;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace vesk::test
