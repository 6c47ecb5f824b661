#pragma once

#include "support/Gui.h"
#include "support/ReadyEngine.h"
#include "look/Legible.h"
#include "look/Skin.h"
#include <functional>
#include <vector>

// What the page and editor tests add to the shared GUI helpers: a press held across ticks,
// typing into a slider, pixels over the page's own background, and the menus a click opens.
namespace vesk::test
{
/** A left button held down on the target until release (or the end of the scope). */
class Hand
{
public:
    Hand (juce::Component& target, juce::Point<float> at) : target (target), downAt (at), last (at)
    {
        target.mouseDown (event (at, 1, false));
    }
    ~Hand() { release(); }

    void dragTo (juce::Point<float> at)
    {
        last = at;
        dragged = true;
        target.mouseDrag (event (at, 1, true));
    }

    void release()
    {
        if (std::exchange (released, true))
            return;
        target.mouseUp (event (last, 1, dragged));
    }

private:
    juce::MouseEvent event (juce::Point<float> at, int clicks, bool wasDragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at,
                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target,
                 &target, now, downAt, now, clicks, wasDragged };
    }

    juce::Component& target;
    juce::Point<float> downAt, last;
    bool dragged = false, released = false;
};

/** The labels of every undo step held, oldest first. */
inline juce::StringArray stepLabels (const juce::UndoManager& undo)
{
    juce::StringArray out;
    for (const auto& d : undo.getUndoDescriptions())
        out.insert (0, d.upToFirstOccurrenceOf (juce::String::charToString (0x1f), false, false));
    return out;
}

inline juce::Point<float> centreOf (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }

/** The mouse moved over a point of the target, buttons up. */
inline void hover (juce::Component& target, juce::Point<float> at)
{
    const auto now = juce::Time::getCurrentTime();
    target.mouseMove ({ juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                        &target, &target, now, at, now, 0, false });
}

/** A drag in even steps, with `between` run after each move (a timer tick, say). */
inline void stroke (juce::Component& target, juce::Point<float> from, juce::Point<float> to, int steps,
                    const std::function<void()>& between = {})
{
    Hand hand (target, from);
    for (int i = 1; i <= steps; ++i)
    {
        hand.dragTo (from + (to - from) * ((float) i / (float) steps));
        if (between)
            between();
    }
}

template <typename Type>
std::vector<Type*> childrenOfType (juce::Component& parent)
{
    std::vector<Type*> found;
    for (auto* child : parent.getChildren())
    {
        if (auto* t = dynamic_cast<Type*> (child))
            found.push_back (t);
        for (auto* deeper : childrenOfType<Type> (*child))
            found.push_back (deeper);
    }
    return found;
}

/** A value typed into a slider's text box and confirmed with Return. */
inline void typeInto (juce::Slider& slider, const juce::String& text)
{
    for (auto* box : childrenOfType<juce::Label> (slider))
    {
        box->showEditor();
        auto* editor = box->getCurrentTextEditor();
        if (editor == nullptr)
            continue;
        editor->setText (text, true);
        press (*editor, juce::KeyPress (juce::KeyPress::returnKey));
        // The editor hands Return to its label through a posted message.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        return;
    }
    ADD_FAILURE() << "the slider has no text box to type into";
}

/** The component and its children over an opaque background, as it sits on its page. */
inline juce::Image snapshotOver (juce::Component& c, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (background);
    c.paintEntireComponent (g, true);
    return image;
}

/** An opaque pixel within the tolerance per channel. */
inline bool near (juce::Colour seen, juce::Colour wanted, int tolerance = 6)
{
    return std::abs (seen.getRed() - wanted.getRed()) <= tolerance
           && std::abs (seen.getGreen() - wanted.getGreen()) <= tolerance
           && std::abs (seen.getBlue() - wanted.getBlue()) <= tolerance && seen.getAlpha() >= 0xf0;
}

/** Whether any pixel of the area has the colour (text is found by its solid strokes). */
inline bool hasColourNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24)
{
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (image.getPixelAt (x, y), colour, tolerance))
                return true;
    return false;
}

/** The skin for the scope, the one before it afterwards. */
struct SkinFor
{
    explicit SkinFor (zanjara::Skin skin) : before (zanjara::currentSkin()) { zanjara::currentSkin() = skin; }
    ~SkinFor() { zanjara::currentSkin() = before; }
    zanjara::Skin before;
};

/** A keyboard on the MIDI input KEYS and a BELL on the rig with its two gates: from EVERY MIDI IN
    and to the main out. Status texts are kept in `said`. */
struct BellRig : ::testing::Test
{
    BellRig()
    {
        bell = engine.addField (TestMaker::info ("VESK BELL", "INSTRUMENT"));
        audio = engine.findGate (zanjara::rig::kAudio, "field:" + bell, zanjara::rig::kMain)[zanjara::rig::uid].toString();
        midi = engine.findGate (zanjara::rig::kMidi, zanjara::rig::kAllMidiIn, "field:" + bell)[zanjara::rig::uid].toString();
        engine.sync();
        engine.undoManager.clearUndoHistory();
    }

    /** A key played, as the engine hears it and hands it on at its next tick. */
    void play (int note)
    {
        ASSERT_TRUE (hub.inject ("KEYS", juce::MidiMessage::noteOn (1, note, (juce::uint8) 100)));
        engine.timerCallback();
    }

    int steps() const { return entries (engine.undoManager); }
    juce::String lastStep() const { return lastLabel (engine.undoManager); }

    ReadyEngine ready { { "KEYS" }, {} };
    TestPortHub& hub = ready.hub;
    zanjara::Engine& engine = ready.engine;
    juce::String bell, audio, midi;
    juce::StringArray said;
    std::function<void (const juce::String&)> say = [this] (const juce::String& t) { said.add (t); };
};

inline void runMessages (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** A popup menu (or another modal window) is up. */
inline bool menuShowing() { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }

inline void closeMenus()
{
    juce::PopupMenu::dismissAllActiveMenus();
    runMessages (50);
}
} // namespace vesk::test
