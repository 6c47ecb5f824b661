#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace vesk::zanjara
{
/** The renderer the window paints through (LookAndFeel::createGraphicsContext): JUCE's software
    renderer, which can also put a picture down row by row. JUCE blends an ARGB image pixel by
    pixel through an edge table even where every pixel is opaque, and blending an opaque pixel
    gives that same pixel: a copy draws what the blend draws at a tenth of its cost, and a plain
    loop of the same blend draws a translucent one at a fraction of it, which matters for pictures
    as large as a page, or as many as its cards, shown at every repaint. */
class WindowRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    /** Copies an ARGB image whose every pixel is opaque as drawImage would draw it, when the
        transform lands it on whole device pixels and the clip is a list of rectangles; false,
        having drawn nothing, otherwise. */
    bool copyOpaque (const juce::Image& image, const juce::AffineTransform& transform);

    /** The same for any ARGB image, blended pixel by pixel as drawImage blends it, without the
        edge table JUCE walks for it. */
    bool blendWhole (const juce::Image& image, const juce::AffineTransform& transform);

private:
    template <typename Row>
    bool wholeRows (const juce::Image& image, const juce::AffineTransform& transform, Row&& row);
};

/** A picture of what stands still in part of a component, held at the device's own pixels: the
    owner draws it again when what goes into it changes (it keeps its own key for that), and it is
    shown at every repaint. Its pixels lie on the device's pixels wherever the component falls, so
    showing it is a plain copy, and it holds exactly what drawing straight would give. */
class DeviceLayer
{
public:
    /** Whether the picture must be drawn again before it is shown through g, which paints
        `component`: there is none yet, or it was drawn for another device scale, another
        sub-pixel place of the component or another area (in the component's coordinates). */
    bool stale (const juce::Component& component, juce::Graphics& g, juce::Rectangle<int> area);

    /** Draws the picture again for the place the last `stale` found: the area filled with the
        background (an opaque one makes an opaque picture, which is copied rather than blended),
        then `draw` painting in the component's coordinates. */
    void redraw (juce::Colour background, const std::function<void (juce::Graphics&)>& draw);

    /** Shows the picture on g. */
    void show (juce::Graphics& g) const;

private:
    juce::Image image;
    juce::Rectangle<int> area;
    float scale = 0.0f;
    juce::Point<float> offset;   // where the area's corner falls within the device pixel it starts in
    bool opaque = false;
};
} // namespace vesk::zanjara
