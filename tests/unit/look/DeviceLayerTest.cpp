/*
 * Checks that pictures drawn beforehand reach their target pixel for pixel as direct drawing
 * would. The first test calls WindowRenderer's copyOpaque and blendWhole under various clips,
 * transforms and opacities and compares the result with drawImageTransformed. The second takes
 * DeviceLayer through its cycle at several scales: stale tells whether the held picture still
 * fits, redraw fills it and show puts it on the target. redraw is given neither place nor scale,
 * so stale has to be asked first.
 */
#include "look/DeviceLayer.h"
#include <gtest/gtest.h>
#include <functional>

using vesk::zanjara::DeviceLayer;
using vesk::zanjara::WindowRenderer;

namespace
{
/** Something worth a picture: a gradient under an antialiased ring, opaque everywhere. */
void drawSomething (juce::Graphics& g, juce::Rectangle<float> area)
{
    // Both ends of the gradient are opaque and the half-transparent ring lies over them, so no
    // pixel ends up see-through. The insets 3.3 and 2.7 put the ring's edges between pixels, where
    // even a small shift shows.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff203040), area.getX(), area.getY(), juce::Colour (0xffa0b0c0),
                                             area.getRight(), area.getBottom(), false));
    g.fillRect (area);
    g.setColour (juce::Colour (0x80ffcc00));
    g.drawEllipse (area.reduced (3.3f, 2.7f), 2.5f);
}

juce::Image background (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillCheckerBoard (image.getBounds().toFloat(), 7.0f, 7.0f, juce::Colours::teal, juce::Colours::transparentWhite);
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST (DeviceLayer, TheWindowsRendererCopiesOrBlendsAPictureAsDrawImageDrawsIt)
{
    // Left uncleared, since drawSomething fills all 50 by 30 pixels. The translucent picture below
    // is cleared, because its corners stay unpainted.
    juce::Image picture (juce::Image::ARGB, 50, 30, false);
    {
        juce::Graphics g (picture);
        drawSomething (g, picture.getBounds().toFloat());
    }
    // A card's body: see-through corners, a translucent panel, opaque lines.
    juce::Image translucent (juce::Image::ARGB, 50, 30, true);
    {
        juce::Graphics g (translucent);
        g.setColour (juce::Colour (0xdb102030));
        g.fillRoundedRectangle (translucent.getBounds().toFloat().reduced (0.5f), 4.0f);
        g.setColour (juce::Colour (0xffe0f0a0));
        g.drawLine (3.0f, 20.3f, 47.0f, 4.1f, 1.5f);
    }
    using Clip = std::function<void (juce::Graphics&)>;
    const auto none = [] (juce::Graphics&) {};
    struct Case
    {
        const char* name;
        Clip clip;
        juce::AffineTransform transform;
        juce::Graphics::ResamplingQuality quality;
        float opacity;
        // Whether the renderer has to take the picture. If not, its method returns false and
        // leaves the target untouched.
        bool copied;
    };
    // The renderer takes a picture at full opacity, under a clip made of rectangles, if it lands
    // on whole pixels; low resampling quality rounds it there, so (7.4, 3.6) becomes (7, 4).
    // Scaling, a path clip, finer resampling between pixels or half opacity rule it out. The
    // offset (50, -12) leaves 30 by 18 pixels on the target.
    const Case cases[] = {
        { "whole", none, juce::AffineTransform::translation (7.0f, 3.0f), juce::Graphics::lowResamplingQuality, 1.0f, true },
        { "rectangles around a hole", [] (juce::Graphics& g) { g.excludeClipRegion ({ 20, 10, 9, 6 }); },
          juce::AffineTransform::translation (4.0f, 9.0f), juce::Graphics::lowResamplingQuality, 1.0f, true },
        { "partly off the target", none, juce::AffineTransform::translation (50.0f, -12.0f), juce::Graphics::lowResamplingQuality, 1.0f, true },
        { "rounded to a whole pixel", none, juce::AffineTransform::translation (7.4f, 3.6f), juce::Graphics::lowResamplingQuality, 1.0f, true },
        { "between pixels, resampled", none, juce::AffineTransform::translation (7.4f, 3.6f), juce::Graphics::mediumResamplingQuality, 1.0f, false },
        { "scaled", none, juce::AffineTransform::scale (0.5f).translated (3.0f, 2.0f), juce::Graphics::lowResamplingQuality, 1.0f, false },
        { "clipped by a path", [] (juce::Graphics& g) { g.reduceClipRegion ([] { juce::Path p; p.addEllipse (5, 5, 60, 40); return p; }()); },
          juce::AffineTransform::translation (7.0f, 3.0f), juce::Graphics::lowResamplingQuality, 1.0f, false },
        { "half opaque", none, juce::AffineTransform::translation (7.0f, 3.0f), juce::Graphics::lowResamplingQuality, 0.5f, false },
    };
    for (const bool opaque : { true, false })
    for (const auto& c : cases)
    {
        const auto& shown = opaque ? picture : translucent;
        const auto draw = [&c] (juce::Graphics& g)
        {
            c.clip (g);
            g.setImageResamplingQuality (c.quality);
            g.setOpacity (c.opacity);
        };
        auto straight = background (80, 60);
        {
            juce::Graphics g (straight);
            draw (g);
            g.drawImageTransformed (shown, c.transform);
        }
        auto copy = background (80, 60);
        WindowRenderer renderer (copy);
        // Graphics passes its state on to the renderer, so the clip, quality and opacity set
        // through g hold when the renderer's methods are called directly.
        juce::Graphics g (renderer);
        draw (g);
        EXPECT_EQ (opaque ? renderer.copyOpaque (shown, c.transform) : renderer.blendWhole (shown, c.transform), c.copied)
            << c.name << ", opaque " << opaque;
        EXPECT_TRUE (samePixels (copy, c.copied ? straight : background (80, 60), copy.getBounds())) << c.name << ", opaque " << opaque;
    }
}

TEST (DeviceLayer, HoldsWhatDrawingStraightGivesWhereverTheComponentFalls)
{
    // A page inside a canvas scaled into its window: at 0.75 its corner falls between pixels.
    juce::Component window, canvas, page;
    window.setSize (300, 200);
    window.addAndMakeVisible (canvas);
    canvas.setBounds (0, 0, 400, 260);
    canvas.addAndMakeVisible (page);
    page.setBounds (18, 13, 120, 70);

    DeviceLayer layer;
    for (const float scale : { 0.75f, 1.0f, 1.5f })
    {
        canvas.setTransform (juce::AffineTransform::scale (scale));
        juce::Image straight (juce::Image::ARGB, 600, 400, true), shown (juce::Image::ARGB, 600, 400, true);
        {
            juce::Graphics g (straight);
            // The scale comes before the origin, so that the origin counts in canvas units: at
            // 0.75 the page's 18 becomes 13.5 pixels. Swapped, it would stay 18.
            g.addTransform (canvas.getTransform());
            g.setOrigin (page.getPosition());
            drawSomething (g, page.getLocalBounds().toFloat());
        }
        juce::Graphics g (shown);
        g.addTransform (canvas.getTransform());
        g.setOrigin (page.getPosition());
        EXPECT_TRUE (layer.stale (page, g, page.getLocalBounds())) << "a new scale: " << scale;
        layer.redraw (juce::Colours::black, [&page] (juce::Graphics& into) { drawSomething (into, page.getLocalBounds().toFloat()); });
        EXPECT_FALSE (layer.stale (page, g, page.getLocalBounds()));
        layer.show (g);

        // Every whole pixel of the page, the edges that the page covers only in part aside.
        const auto onDevice = page.getBounds().toFloat().transformedBy (canvas.getTransform());
        // Rounds inwards: at 0.75 the page spans 13.5 to 103.5 across and 9.75 to 62.25 down,
        // which leaves 14 to 103 and 10 to 62.
        const auto inner = juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (onDevice.getX()), (int) std::ceil (onDevice.getY()),
                                                                     (int) std::floor (onDevice.getRight()),
                                                                     (int) std::floor (onDevice.getBottom()));
        EXPECT_TRUE (samePixels (straight, shown, inner)) << scale;

        EXPECT_TRUE (layer.stale (page, g, page.getLocalBounds().withTrimmedRight (1))) << "another area";
        // The last redraw was for this very area, yet the answer is true: asking about another
        // area is enough to give the picture up.
        EXPECT_TRUE (layer.stale (page, g, page.getLocalBounds())) << "and back";
        // Brings the layer up to date, so that the next round's first stale answer comes from the
        // new scale alone.
        layer.redraw (juce::Colours::black, [&page] (juce::Graphics& into) { drawSomething (into, page.getLocalBounds().toFloat()); });
    }

    // At 0.75 one unit to the right moves the corner by three quarters of a pixel: another place.
    canvas.setTransform (juce::AffineTransform::scale (0.75f));
    juce::Image image (juce::Image::ARGB, 600, 400, true);
    juce::Graphics g (image);
    g.addTransform (canvas.getTransform());
    layer.stale (page, g, page.getLocalBounds());
    layer.redraw (juce::Colours::black, [] (juce::Graphics&) {});
    EXPECT_FALSE (layer.stale (page, g, page.getLocalBounds()));
    // Only the page moves while g stays as it was, so the place has to come from the component.
    // The corner goes from 13.5 to 14.25.
    page.setTopLeftPosition (19, 13);
    EXPECT_TRUE (layer.stale (page, g, page.getLocalBounds()));
    layer.redraw (juce::Colours::black, [] (juce::Graphics&) {});
    page.setTopLeftPosition (23, 13);
    EXPECT_FALSE (layer.stale (page, g, page.getLocalBounds())) << "four units on: the same place within a pixel";
}
