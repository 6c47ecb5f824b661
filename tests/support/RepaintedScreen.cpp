#include "support/RepaintedScreen.h"
#include <cstdlib>

namespace vesk::test
{
/** Hears the component's repaints (its children's come up through it); the component owns it. */
struct RepaintedScreen::Asked : juce::CachedComponentImage
{
    explicit Asked (RepaintedScreen& s) : screen (s) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate (screen.root.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        screen.asked.add (area);

        return true;
    }
    void releaseResources() override {}
    RepaintedScreen& screen;
};

RepaintedScreen::RepaintedScreen (juce::Component& c, float s) : root (c), scale (s)
{
    shown = freshPaint();
    root.setCachedComponentImage (new Asked (*this));
    asked.clear();   // JUCE repaints a component whose cached image is set
}

RepaintedScreen::~RepaintedScreen() { root.setCachedComponentImage (nullptr); }

juce::Image RepaintedScreen::freshPaint() const
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) root.getWidth() * scale),
                       juce::roundToInt ((float) root.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    root.paintEntireComponent (g, true);
    return image;
}

void RepaintedScreen::repaint()
{
    // A window of another size is painted whole.
    const juce::Rectangle<int> size (juce::roundToInt ((float) root.getWidth() * scale), juce::roundToInt ((float) root.getHeight() * scale));
    if (size != shown.getBounds())
    {
        shown = freshPaint();
        asked.clear();
        return;
    }
    for (const auto& area : asked)
    {
        const auto pixels = area.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();
        shown.clear (pixels);
        juce::Graphics g (shown);
        g.reduceClipRegion (pixels);
        g.addTransform (juce::AffineTransform::scale (scale));
        root.paintEntireComponent (g, true);
    }
    asked.clear();
}

juce::Rectangle<int> RepaintedScreen::staleAgainstAFreshPaint() const
{
    const auto fresh = freshPaint();
    if (fresh.getBounds() != shown.getBounds())
        return fresh.getBounds();
    // JUCE's edge tables clamp a shape that runs past a region's right edge to 1/256 of a pixel
    // inside it, so the last column of a region repainted alone is a step lighter than a whole
    // paint gives (a window shows the same): a channel off by that much is no stale pixel.
    const auto near = [] (juce::Colour p, juce::Colour q)
    {
        const auto off = [] (juce::uint8 u, juce::uint8 v) { return std::abs ((int) u - (int) v) > 3; };
        return ! (off (p.getAlpha(), q.getAlpha()) || off (p.getRed(), q.getRed()) || off (p.getGreen(), q.getGreen())
                  || off (p.getBlue(), q.getBlue()));
    };
    juce::Rectangle<int> stale;
    const juce::Image::BitmapData a (shown, juce::Image::BitmapData::readOnly), b (fresh, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < fresh.getHeight(); ++y)
        for (int x = 0; x < fresh.getWidth(); ++x)
            if (! near (a.getPixelColour (x, y), b.getPixelColour (x, y)))
                stale = stale.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : stale.getUnion ({ x, y, 1, 1 });
    return stale;
}
} // namespace vesk::test
