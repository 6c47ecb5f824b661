/*
 * Draws eight numbered keys and an arrival key, and turns clicks on them into scenes stored,
 * called, named or cleared through the engine and its rig tree. keyAt gives hovering and clicking
 * the same idea of which key lies under the pointer. Menus and the name dialog answer later,
 * through sceneChosen, arriveChosen and nameChosen. The bar listens to nothing: a timer repaints
 * it and paint reads the engine's state anew.
 */
#include "SceneBar.h"
#include "NameDialog.h"
#include "UndoSteps.h"
#include "look/Legible.h"
#include "look/LookAndFeel.h"
#include "look/PopupClick.h"
#include <cmath>

namespace vesk::zanjara::ui
{
namespace
{
// Key 1 covers x from 62 up to 94 and key 2 begins at 98; key 8 ends at 346, and the arrival key
// runs from 358 to the right edge.
constexpr int kFirstKey = 62, kKeyStep = 36, kKeyWidth = 32, kArriveX = 358;

enum SceneId
{
    kStore = 1,
    kNow = 2,
    kNextBar = 3,
    kCross4 = 4,
    kName = 5,
    kClear = 6,
    kLearn = 7
};

// The arrival menu's ids 1..6 and the sceneBars each writes.
constexpr double kArrivals[] = { -1.0, 0.0, 1.0, 2.0, 4.0, 8.0 };
} // namespace

SceneBar::SceneBar (Engine& e, std::function<void (const juce::String&)> s) : engine (e), status (std::move (s))
{
    // Every 50 ms, so that a pending scene's progress is seen to move.
    startTimer (50);
}

SceneBar::~SceneBar() = default;

int SceneBar::keyAt (juce::Point<float> point) const
{
    const float x = point.x, y = point.y;
    if (y < 0.0f || y >= (float) getHeight())
        return -1;
    for (int n = 1; n <= 8; ++n)
    {
        const float left = (float) (kFirstKey + kKeyStep * (n - 1));
        if (x >= left && x < left + (float) kKeyWidth)
            return n;
    }
    // The gaps between the keys belong to no key and give -1, so a click there does nothing.
    return x >= (float) kArriveX && x < (float) getWidth() ? 0 : -1;
}

juce::String SceneBar::arriveWord (double bars)
{
    // A rig file may hold anything here: what is no finite number waits for the bar, as the engine reads it.
    if (! std::isfinite (bars) || bars == 0.0)
        return "NEXT BAR";
    if (bars < 0.0)
        return "NOW";
    // Capped before the cast, because a huge finite number would not fit an int. The fraction is
    // dropped: 2.5 reads CROSS 2 BARS.
    const auto whole = (int) juce::jmin (bars, 1000.0);
    return "CROSS " + juce::String (whole) + (bars == 1.0 ? " BAR" : " BARS");
}

// A rig without the property waits for the next bar, which is what 0 stands for.
double SceneBar::sceneBars() const { return (double) engine.rigTree.getProperty (rig::sceneBars, 0.0); }

// Gives the first scene whose slot is n, or an invalid tree, which callers must test for before
// they use its parent or set a property.
juce::ValueTree SceneBar::scene (int n) const
{
    for (const auto& s : engine.rigTree.getChildWithName (rig::SCENES))
        if (s.hasType (rig::SCENE) && (int) s[rig::slot] == n)
            return s;
    return {};
}

void SceneBar::mouseMove (const juce::MouseEvent& e)
{
    const int k = keyAt (e.position);
    // The tooltip is built anew when the pointer reaches another key, not at every move.
    if (k == hovered)
        return;
    hovered = k;
    if (k >= 1 && engine.hasScene (k))
        setTooltip ("SCENE " + juce::String (k) + ": " + engine.sceneName (k) + ". Click: call it (" + arriveWord (sceneBars())
                    + "). SHIFT-click: store over it. Right-click: more");
    else if (k >= 1)
        setTooltip ("SCENE " + juce::String (k) + " is empty. Click: store the rig's mix here (levels, pans, ON, gates, master)");
    else if (k == 0)
        setTooltip ("ARRIVE: how a scene comes in. NOW, ON THE NEXT BAR, or crossing over 1 / 2 / 4 / 8 bars (it blends)");
    repaint();
}

void SceneBar::mouseExit (const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}

void SceneBar::mouseDown (const juce::MouseEvent& e)
{
    const int k = keyAt (e.position);
    if (k < 0)
        return;
    // The menus are asynchronous, so the bar may be gone by the time an id comes back.
    juce::Component::SafePointer<SceneBar> self (this);
    if (k == 0)
    {
        arriveMenu().showMenuAsync (juce::PopupMenu::Options(),
                                    [self] (int id)
                                    {
                                        if (self != nullptr)
                                            self->arriveChosen (id);
                                    });
        return;
    }
    if (isPopupClick (e))
    {
        sceneMenu (k).showMenuAsync (juce::PopupMenu::Options(),
                                     [self, k] (int id)
                                     {
                                         if (self != nullptr)
                                             self->sceneChosen (k, id);
                                     });
        return;
    }
    // A click on an empty key stores, so the first click fills it and the next one calls it. SHIFT
    // makes a filled key store again.
    if (! engine.hasScene (k) || e.mods.isShiftDown())
        engine.storeScene (k);
    else
        engine.recallScene (k);
    repaint();
}

juce::PopupMenu SceneBar::sceneMenu (int n) const
{
    const bool stored = engine.hasScene (n);
    const auto number = juce::String (n);
    juce::PopupMenu m;
    m.addSectionHeader ("SCENE " + number + (stored ? "  |  " + engine.sceneName (n) : juce::String()));
    m.addItem (kStore, stored ? "STORE OVER IT (THE MIX AS IT IS NOW)" : "STORE THE MIX HERE");
    if (stored)
    {
        m.addItem (kNow, "CALL IT NOW");
        m.addItem (kNextBar, "CALL IT ON THE NEXT BAR");
        m.addItem (kCross4, "CALL IT CROSSING 4 BARS");
        m.addItem (kName, "NAME...");
        m.addItem (kClear, "CLEAR (UNDO BRINGS IT BACK)");
    }
    m.addSeparator();
    m.addItem (kLearn, "MIDI LEARN  -  A BUTTON CALLS SCENE " + number);
    // A line to read, not to choose: it is disabled, so its id does not reach sceneChosen.
    m.addItem (-1, "(PROGRAM CHANGE " + number + " FROM ANY MIDI IN CALLS IT TOO)", false);
    return m;
}

// A dismissed menu gives id 0, which matches no branch, so nothing but a repaint follows.
void SceneBar::sceneChosen (int n, int id)
{
    const auto number = juce::String (n);
    if (id == kStore)
        engine.storeScene (n);
    else if (id == kNow || id == kNextBar || id == kCross4)
        engine.recallScene (n, id == kNow ? -1.0 : id == kNextBar ? 0.0 : 4.0);
    else if (id == kName)
    {
        juce::Component::SafePointer<SceneBar> self (this);
        askForName ("NAME SCENE " + number, engine.sceneName (n),
                    [self, n] (const juce::String& text)
                    {
                        if (self != nullptr)
                            self->nameChosen (n, text);
                    });
    }
    else if (id == kClear)
    {
        if (auto s = scene (n); s.isValid())
        {
            // The step is opened before the removal, so that the removal falls into it and one
            // undo brings the scene back.
            stepUnlessBatched (engine, "CLEAR SCENE " + number);
            s.getParent().removeChild (s, &engine.undoManager);
        }
    }
    else if (id == kLearn)
    {
        engine.learnTarget = "scene:" + number;
        if (status)
            status ("MIDI LEARN  |  SCENE " + number + "  |  PRESS A BUTTON ON YOUR CONTROLLER");
    }
    repaint();
}

void SceneBar::nameChosen (int n, const juce::String& text)
{
    const auto name = storedName (text);
    if (name.isEmpty())
        return;
    // Looked up again and not carried over from the menu, since the scene may have gone while the
    // dialog stood open.
    if (auto s = scene (n); s.isValid())
    {
        stepUnlessBatched (engine, "NAME SCENE " + juce::String (n));
        s.setProperty (rig::name, name, &engine.undoManager);
    }
}

juce::PopupMenu SceneBar::arriveMenu() const
{
    const double b = sceneBars();
    juce::PopupMenu m;
    m.addSectionHeader ("HOW A SCENE ARRIVES");
    // Ids start at 1 because 0 means that the menu was dismissed. The tick needs an exact match,
    // so a rig value outside the table, such as 3, ticks no item.
    for (int i = 0; i < 6; ++i)
        m.addItem (i + 1, i < 2 ? juce::String (i == 0 ? "NOW" : "NEXT BAR") : arriveWord (kArrivals[i]), true, b == kArrivals[i]);
    return m;
}

void SceneBar::arriveChosen (int id)
{
    // Choosing how scenes arrive is playing, not editing: never an undo step.
    if (id >= 1 && id <= 6)
        engine.rigTree.setProperty (rig::sceneBars, kArrivals[id - 1], nullptr);
    repaint();
}

void SceneBar::timerCallback() { repaint(); }

void SceneBar::paint (juce::Graphics& g)
{
    const auto& p = currentPalette();
    const auto dim = legible::reach (p.p7, p.p1, 5.0f);
    const int w = getWidth(), h = getHeight();

    g.setFont (LookAndFeel::font (11.0f));
    g.setColour (dim);
    g.drawText ("SCENES", 0, 0, 58, h, juce::Justification::centredRight, true);

    g.setFont (LookAndFeel::data (11.0f));
    for (int n = 1; n <= 8; ++n)
    {
        // Drawn one pixel inside the area that keyAt tests: key 1 is drawn from 63 to 93.
        const juce::Rectangle<float> key ((float) (kFirstKey + kKeyStep * (n - 1) + 1), 1.0f, 30.0f, (float) juce::jmax (h - 2, 0));
        const bool stored = engine.hasScene (n);
        const bool pending = engine.pendingScene == n;
        const bool current = engine.currentScene == n;
        g.setColour (p.p3);
        g.fillRoundedRectangle (key, 3.0f);
        if (pending)
        {
            const float progress = engine.sceneProgress;
            // Progress 0.5 fills 15 of the 30 pixels. Up to 0.08 the bar stays at 2.4, which is
            // 0.08 * 30, so a scene that is still waiting shows a sliver.
            const float width = progress > 0.08f ? progress * 30.0f : 2.4f;
            g.setColour (p.p9.withAlpha ((juce::uint8) 0x8c));
            g.fillRoundedRectangle (key.withWidth (juce::jmax (0.0f, width)), 3.0f);
        }
        else if (current)
        {
            g.setColour (p.p9.withAlpha ((juce::uint8) 0xd9));
            g.fillRoundedRectangle (key, 3.0f);
        }
        g.setColour (hovered == n ? p.p8 : stored ? p.p9 : p.p2);
        g.drawRoundedRectangle (key, 3.0f, 1.0f);
        // The current key is filled whole, so its digit takes the ground colour to stand out. A
        // pending key may be filled in part only and keeps the ordinary digit.
        g.setColour (current && ! pending ? p.p3 : stored ? p.p8 : dim);
        g.drawText (juce::String (n), key, juce::Justification::centred, false);
    }

    // Starts at kArriveX + 1, with the same one-pixel inset as the scene keys.
    const juce::Rectangle<float> arrive (359.0f, 1.0f, (float) juce::jmax (w - 358 - 2, 0), (float) juce::jmax (h - 2, 0));
    LookAndFeel::drawField (g, arrive, hovered == 0);
    g.setFont (LookAndFeel::font (10.5f));
    g.setColour (p.p8.withAlpha ((juce::uint8) 0xd9));
    g.drawFittedText (arriveWord (sceneBars()), arrive.toNearestInt(), juce::Justification::centred, 1, 0.7f);
}
} // namespace vesk::zanjara::ui
