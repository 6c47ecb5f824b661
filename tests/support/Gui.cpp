/*
 * Drives components without a real mouse or keyboard, and renders them into images whose pixels
 * tests can check. The gestures build mouse events and call the component's handlers directly, in
 * the order a user's action would bring them. click takes a point in the root and finds the
 * component under it, while drag, doubleClick and wheel go straight to the given target in its own
 * coordinates.
 */
#include "support/Gui.h"
#include <cstdlib>

namespace vesk::test
{
namespace
{
// The point and the press position are both relative to the target, which stands as both the
// event's component and its origin. Event time and press time are the same instant, so no gesture
// looks like a long hold.
juce::MouseEvent eventAt (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods, int clicks,
                          bool dragged, juce::Point<float> downAt)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, downAt, now, clicks, dragged);
}

// Adds the left button only when no button is given: ctrl alone becomes ctrl and left, while a
// right button stays the only one.
juce::ModifierKeys withButton (juce::ModifierKeys mods)
{
    if (! mods.isAnyMouseButtonDown())
        mods = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    return mods;
}
} // namespace

// A variable that is unset, blank, "0" or "false" in any case means no.
bool underCi()
{
    const auto* ci = std::getenv ("CI");
    return ci != nullptr && juce::String (ci).trim().isNotEmpty() && juce::String (ci) != "0"
           && ! juce::String (ci).equalsIgnoreCase ("false");
}

// Scale 1 makes one image pixel one unit of the component, so layout coordinates can be used on
// the image as they are.
juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

juce::Image peerShot (juce::Component& component)
{
    // At least 1 by 1, because an image can't have an empty side; a component without a size still
    // gives a valid picture.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    auto context = component.getLookAndFeel().createGraphicsContext (image, {}, image.getBounds());
    juce::Graphics g (*context);
    component.paintEntireComponent (g, true);
    return image;
}

// Renders the whole component for each call; to read many pixels, take one snapshot and query
// that.
juce::Colour pixelAt (juce::Component& component, juce::Point<int> at)
{
    return snapshot (component).getPixelAt (at.x, at.y);
}

int pixelsLike (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // Compared as int, so the difference can go below zero. The limit is inclusive: 200 matches
    // 224 but not 225, and all four channels, alpha included, must be this near.
    const auto close = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 24; };
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            n += close (c.getRed(), colour.getRed()) && close (c.getGreen(), colour.getGreen()) && close (c.getBlue(), colour.getBlue())
                         && close (c.getAlpha(), colour.getAlpha()) ? 1 : 0;
        }
    return n;
}

// Falls back to the root where no component is hit, so the result is never null.
juce::Component* componentAt (juce::Component& root, juce::Point<float> at)
{
    auto* found = root.getComponentAt (at);
    return found != nullptr ? found : &root;
}

void click (juce::Component& root, juce::Point<float> at, juce::ModifierKeys mods)
{
    auto* target = componentAt (root, at);
    const auto local = target->getLocalPoint (&root, at);
    // The press may delete its own target, for instance by closing a panel; the release is then
    // left out instead of reaching a dead component.
    const juce::Component::SafePointer<juce::Component> alive (target);
    const auto down = withButton (mods);
    target->mouseDown (eventAt (*target, local, down, 1, false, local));
    if (alive != nullptr)
        alive->mouseUp (eventAt (*alive, local, down, 1, false, local));
}

void ctrlClick (juce::Component& root, juce::Point<float> at)
{
    click (root, at, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier));
}

void rightClick (juce::Component& root, juce::Point<float> at)
{
    click (root, at, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
}

void drag (juce::Component& target, juce::Point<float> from, std::initializer_list<juce::Point<float>> through,
           juce::ModifierKeys mods)
{
    const auto held = withButton (mods);
    target.mouseDown (eventAt (target, from, held, 1, false, from));
    auto last = from;
    for (const auto& p : through)
    {
        target.mouseDrag (eventAt (target, p, held, 1, true, from));
        last = p;
    }
    // Releases at the last point visited. With no points that is the start, and the event is not
    // marked as dragged, so it amounts to a plain click.
    target.mouseUp (eventAt (target, last, held, 1, through.size() > 0, from));
}

// The second press carries a click count of 2, and the double-click call comes between that press
// and its release.
void doubleClick (juce::Component& target, juce::Point<float> at)
{
    const auto held = withButton ({});
    target.mouseDown (eventAt (target, at, held, 1, false, at));
    target.mouseUp (eventAt (target, at, held, 1, false, at));
    target.mouseDown (eventAt (target, at, held, 2, false, at));
    target.mouseDoubleClick (eventAt (target, at, held, 2, false, at));
    target.mouseUp (eventAt (target, at, held, 2, false, at));
}

void wheel (juce::Component& target, juce::Point<float> at, float deltaY, juce::ModifierKeys mods)
{
    juce::MouseWheelDetails details;
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    // No button is added here, unlike in the other gestures, and the click count is 0.
    target.mouseWheelMove (eventAt (target, at, mods, 0, false, at), details);
}

// Offers the key to the focused component and then to each parent in turn, stopping at the first
// that takes it; false means that none did.
bool press (juce::Component& focused, const juce::KeyPress& key)
{
    for (auto* c = &focused; c != nullptr; c = c->getParentComponent())
        if (c->keyPressed (key))
            return true;
    return false;
}
} // namespace vesk::test
