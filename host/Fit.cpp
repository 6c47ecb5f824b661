/*
 * Picks the display a window belongs to and computes scales, sizes and positions that keep the
 * window inside that display's user area. freeArea gathers the live desktop state and leaves the
 * choice to chooseArea; its result suits fitScale, keepInside and editorLimit as their area. With
 * no display that area is empty and those three skip the fitting, so callers need no separate
 * case. For a product editor, editorLimit comes first and its result feeds exceeds and
 * scaledEditor.
 */
#include "Fit.h"
#include <cmath>

namespace vesk::fit
{
std::vector<Display> displays()
{
    std::vector<Display> out;
    for (const auto& d : juce::Desktop::getInstance().getDisplays().displays)
        out.push_back ({ d.totalArea, d.userArea });
    return out;
}

juce::Rectangle<int> chooseArea (const std::vector<Display>& list, const juce::Rectangle<int>* bounds,
                                 juce::Point<int> mouse)
{
    if (list.empty())
        return {};

    if (bounds != nullptr)
    {
        const Display* best = nullptr;
        // Starting below zero lets the first display win even without overlap, so best is not null
        // after the loop; bounds that touch no display end up on the last one.
        juce::int64 bestOverlap = -1;
        for (const auto& d : list)
        {
            const auto overlap = bounds->getIntersection (d.total);
            const auto area = (juce::int64) overlap.getWidth() * (juce::int64) overlap.getHeight();
            if (area >= bestOverlap)
            {
                bestOverlap = area;
                best = &d;
            }
        }
        return best->user;
    }

    for (const auto& d : list)
        if (d.total.contains (mouse))
            return d.user;

    const Display* nearest = nullptr;
    double nearestDistance = 0.0;
    for (const auto& d : list)
    {
        const auto centre = d.total.toDouble().getCentre();
        const auto distance = centre.getDistanceFrom (mouse.toDouble());
        if (nearest == nullptr || distance <= nearestDistance)
        {
            nearest = &d;
            nearestDistance = distance;
        }
    }
    return nearest->user;
}

bool hasDisplay()
{
    return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

juce::Rectangle<int> freeArea (const juce::Component* component)
{
    const auto list = displays();
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    if (component != nullptr && component->isShowing())
    {
        const auto bounds = component->getScreenBounds();
        return chooseArea (list, &bounds, mouse);
    }
    return chooseArea (list, nullptr, mouse);
}

int roundEven (double value)
{
    return (int) std::nearbyint (value);
}

float fitScale (float scale, juce::Rectangle<int> area)
{
    scale = juce::jlimit (kMinScale, kMaxScale, scale);
    if (area.getWidth() >= 1 && area.getHeight() >= 1)
    {
        // On a 1920 x 1080 area the height allows (1080 - 64) / 720 = 1.41 and the width (1920 -
        // 16) / 1180 = 1.61, so a scale of 1.75 becomes 1.41. The outer jmax holds kMinScale even
        // on an area too small for it.
        const auto byHeight = (float) (area.getHeight() - kFreeHeight) / (float) kDesignHeight;
        const auto byWidth = (float) (area.getWidth() - kFreeWidth) / (float) kDesignWidth;
        scale = juce::jmax (kMinScale, juce::jmin (scale, byHeight, byWidth));
    }
    return scale;
}

juce::Point<int> designSize (float scale)
{
    return { roundEven ((double) ((float) kDesignWidth * scale)), roundEven ((double) ((float) kDesignHeight * scale)) };
}

float canvasScale (int width, int height)
{
    return juce::jmin ((float) width / (float) kDesignWidth, (float) height / (float) kDesignHeight);
}

juce::Rectangle<int> keepInside (juce::Rectangle<int> window, juce::Rectangle<int> area)
{
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return window;

    const int available = area.getHeight() >= kTopGap + 1 ? area.getHeight() - kTopGap : 0;
    const int width = juce::jmin (window.getWidth(), area.getWidth());
    const int height = juce::jmin (window.getHeight(), available);

    // A window too far right moves left just enough: 800 wide at x = 1000 on an area from 0 to
    // 1440 lands at 640. One wider than the area starts at its left edge, as jmax keeps the offset
    // from going negative.
    const int left = window.getX() < area.getX()
                         ? area.getX()
                         : juce::jmin (window.getX(), area.getX() + juce::jmax (0, area.getWidth() - window.getWidth()));
    const int topLine = area.getY() + kTopGap;
    const int top = window.getY() < topLine
                        ? topLine
                        : juce::jmin (window.getY(), topLine + juce::jmax (0, available - window.getHeight()));
    return { left, top, width, height };
}

juce::Point<int> editorLimit (juce::Point<int> editor, juce::Rectangle<int> area)
{
    if (area.getWidth() < 1 || area.getHeight() < 1)
        return editor;
    return { juce::jmax (0, juce::jmin (area.getWidth() - kFreeWidth, editor.x)),
             juce::jmax (0, juce::jmin (area.getHeight() - kFreeHeight, editor.y)) };
}

juce::Point<int> scaledEditor (juce::Point<int> editor, juce::Point<int> limit, juce::Point<int> minimum)
{
    if (editor.x <= 0 || editor.y <= 0)
        return editor;
    // One factor for both axes keeps the proportions: 1000 x 900 with a limit of 1000 x 736 scales
    // by 0.818 to 818 x 736. The minimum is applied to each axis afterwards, so it can change the
    // proportions and pass the limit.
    const auto s = juce::jmin ((float) limit.x / (float) editor.x, (float) limit.y / (float) editor.y);
    return { juce::jmax (minimum.x, roundEven ((double) ((float) editor.x * s))),
             juce::jmax (minimum.y, roundEven ((double) ((float) editor.y * s))) };
}

bool exceeds (juce::Point<int> editor, juce::Point<int> limit)
{
    return editor.x > limit.x || editor.y > limit.y;
}
} // namespace vesk::fit
