/*
 * Keeps a picture of the still part of a component at device resolution and puts it on the window
 * with plain row loops where it can. The order is stale, then redraw if it said so, then show:
 * stale stores the scale, area and sub-pixel offset that the other two build their transforms
 * from. show tries the row loops of WindowRenderer first and falls back on JUCE's own image
 * drawing when they decline.
 */
#include "DeviceLayer.h"
#include <cmath>
#include <cstring>

namespace vesk::zanjara
{
// Makes all its tests before touching a pixel, so after false the caller can draw the ordinary way
// without drawing twice. Only the format of the source is tested, not whether its pixels are
// opaque.
template <typename Row>
bool WindowRenderer::wholeRows (const juce::Image& source, const juce::AffineTransform& transform, Row&& row)
{
    using Rectangles = juce::RenderingHelpers::ClipRegions<juce::RenderingHelpers::SoftwareRendererSavedState>::RectangleListRegion;
    auto& state = *stack;
    const auto* clip = dynamic_cast<const Rectangles*> (state.clip.get());
    const auto t = state.transform.getTransformWith (transform);
    // The scale is multiplied by its own reciprocal on the way here, which may miss 1 by a
    // rounding error, so an exact comparison would be too strict.
    const auto near = [] (float a, float b) { return std::abs (a - b) < 0.002f; };
    if (clip == nullptr || state.fillType.colour.getAlpha() != 0xff || source.getFormat() != juce::Image::ARGB
        || state.image.getFormat() != juce::Image::ARGB || ! near (t.mat00, 1.0f) || ! near (t.mat11, 1.0f)
        || ! near (t.mat01, 0.0f) || ! near (t.mat10, 0.0f))
        return false;

    // drawImage's own rounding to whole pixels, and only where it would round.
    const int tx = (int) (t.getTranslationX() * 256.0f), ty = (int) (t.getTranslationY() * 256.0f);
    // Positions are in 256ths of a pixel, and 224 masks the bits worth 32 or more. An x of 10.1 is
    // 2585, 25 past the pixel, and goes on; 10.5 is 128 past it and is left to JUCE.
    if (state.interpolationQuality != juce::Graphics::lowResamplingQuality && ((tx | ty) & 224) != 0)
        return false;
    const int x = (tx + 128) >> 8, y = (ty + 128) >> 8;

    // Cut to both the picture and the target, so that no row pointer leaves either bitmap.
    const auto within = juce::Rectangle<int> (x, y, source.getWidth(), source.getHeight()).getIntersection (state.image.getBounds());
    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (state.image, juce::Image::BitmapData::readWrite);
    for (auto r : clip->clip)
    {
        r = r.getIntersection (within);
        // The source is read relative to where the picture lies: with its left edge at 4, a clip
        // rectangle starting at 10 reads from column 6.
        for (int line = r.getY(); line < r.getBottom(); ++line)
            row (reinterpret_cast<juce::PixelARGB*> (to.getPixelPointer (r.getX(), line)),
                 reinterpret_cast<const juce::PixelARGB*> (from.getPixelPointer (r.getX() - x, line - y)), r.getWidth());
    }
    return true;
}

bool WindowRenderer::copyOpaque (const juce::Image& source, const juce::AffineTransform& transform)
{
    return wholeRows (source, transform, [] (juce::PixelARGB* to, const juce::PixelARGB* from, int width)
                      { std::memcpy (to, from, (size_t) width * sizeof (juce::PixelARGB)); });
}

bool WindowRenderer::blendWhole (const juce::Image& source, const juce::AffineTransform& transform)
{
    // JUCE's own blend of a premultiplied pixel, in a loop the compiler can widen.
    return wholeRows (source, transform, [] (juce::PixelARGB* to, const juce::PixelARGB* from, int width)
    {
        for (int i = 0; i < width; ++i)
            to[i].blend (from[i]);
    });
}

// Remembers the new place even as it answers, so a true must be followed by redraw: asked again
// for the same place, it would call the old picture current.
bool DeviceLayer::stale (const juce::Component& component, juce::Graphics& g, juce::Rectangle<int> where)
{
    // Device pixels per unit of the component, and where its corner falls on the device: its
    // place in the window, scaled as the window is onto the device.
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto* top = component.getTopLevelComponent();
    const auto corner = top->getLocalPoint (&component, juce::Point<float>());
    const float inTop = corner.getDistanceFrom (top->getLocalPoint (&component, juce::Point<float> (1.0f, 0.0f)));
    // Turns window units into device pixels. With 2 pixels per unit, a corner at 10.25 and an area
    // starting 3 units in give 20.5 + 6 = 26.5, a fraction of 0.5. The test on inTop avoids a
    // division by zero when the component is scaled to nothing.
    const auto at = corner * (inTop > 0.0f ? s / inTop : 1.0f) + where.getPosition().toFloat() * s;
    // floor rather than a cast keeps the fraction from 0 up for negative places too: -0.25 gives
    // 0.75.
    const juce::Point<float> fraction (at.x - std::floor (at.x), at.y - std::floor (at.y));

    const bool same = image.isValid() && s == scale && fraction == offset && where == area;
    scale = s;
    offset = fraction;
    area = where;
    return ! same;
}

void DeviceLayer::redraw (juce::Colour background, const std::function<void (juce::Graphics&)>& draw)
{
    // The offset counts towards the size, so the last, partly covered pixel is included: 100 units
    // at 1.5 with an offset of 0.25 need 151 pixels.
    const int w = juce::jmax (1, (int) std::ceil ((float) area.getWidth() * scale + offset.x));
    const int h = juce::jmax (1, (int) std::ceil ((float) area.getHeight() * scale + offset.y));
    if (! image.isValid() || image.getWidth() != w || image.getHeight() != h)
        image = juce::Image (juce::Image::ARGB, w, h, false);
    // Needed in both cases: a reused image holds the old picture, and a new one is created without
    // being cleared.
    image.clear (image.getBounds(), background);
    opaque = background.isOpaque();

    juce::Graphics into (image);
    // Moves the area's corner to the origin, scales, then shifts by the fraction, so content falls
    // on the same sub-pixel positions as on the device.
    into.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY())
                           .scaled (scale)
                           .translated (offset.x, offset.y));
    draw (into);
}

void DeviceLayer::show (juce::Graphics& g) const
{
    if (! image.isValid())
        return;
    // The inverse of redraw's transform; the window's own scale on top of it cancels the scaling
    // and leaves the picture on whole pixels.
    const auto placed = juce::AffineTransform::translation (-offset.x, -offset.y)
                            .scaled (1.0f / scale)
                            .translated ((float) area.getX(), (float) area.getY());
    const juce::Graphics::ScopedSaveState keep (g);
    // Low quality makes wholeRows round to the nearest pixel instead of declining over a small
    // error in the position. The saved state restores the caller's setting.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // Null when g paints through some other renderer, which then gets the plain call below.
    if (auto* renderer = dynamic_cast<WindowRenderer*> (&g.getInternalContext()))
        if (opaque ? renderer->copyOpaque (image, placed) : renderer->blendWhole (image, placed))
            return;
    g.drawImageTransformed (image, placed);
}
} // namespace vesk::zanjara
