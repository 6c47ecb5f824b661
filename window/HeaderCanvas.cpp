/*
 * Paints the header behind the window's child components, with the underlay first and the
 * wordmark, rig field, bar position, follow line and status text over it. Everything shown is read
 * from the owner and its engine at the moment of painting and nothing is cached here, so a changed
 * value appears with the next repaint.
 */
#include "ZanjaraMain.h"
#include "look/Legible.h"
#include "look/Wordmark.h"
#include <cmath>

namespace vesk::zanjara
{
namespace
{
void paintWordmark (juce::Graphics& g, const Palette& p)
{
    // The first call returns the width it drew, so HOST starts 16.5 px after the end of VESK.
    const float w1 = mark::word (g, "VESK", 22.0f, 35.5f, 15.0f, { p.p7, p.p7, p.p7 }, mark::plain);
    mark::word (g, "HOST", 22.0f + w1 + 16.5f, 35.5f, 15.0f, { p.p8, p.p9, p.p7 }, mark::lastInAccent);
}
} // namespace

juce::String barText (double quarters)
{
    // A negative position counts as the start. A bar is four quarters and both numbers count from
    // 1: 9.5 quarters gives floor (2.375) + 1 = 3 and floor (1.5) + 1 = 2, so "BAR 3.2".
    const auto q = juce::jmax (0.0, quarters);
    return "BAR " + juce::String ((juce::int64) std::floor (q / 4.0) + 1) + "." + juce::String ((int) std::floor (std::fmod (q, 4.0)) + 1);
}

void MainComponent::Content::paintUnderlay (juce::Graphics& g)
{
    underlay.paint (g, *this, getPalette (currentSkin()), owner.pageArea);
}

void MainComponent::Content::paint (juce::Graphics& g)
{
    const auto& p = getPalette (currentSkin());
    auto& o = owner;

    paintUnderlay (g);
    paintWordmark (g, p);

    LookAndFeel::drawField (g, o.rigButton.getBounds().toFloat(), o.rigButton.isOver() || o.rigButton.isDown());

    // The bar text and the follow line share this left edge.
    const int x = o.recButton.getRight() + 14;
    const bool playing = o.engine.clock.playing.load();
    g.setFont (LookAndFeel::data (13.0f));
    g.setColour (playing ? p.p9 : legible::reach (p.p7, p.p1, 5.0f));
    g.drawText (barText (o.engine.clock.position.load()), juce::Rectangle<int> (x, 16, 110, 24),
                juce::Justification::centredLeft, true);

    const auto follow = o.engine.rigTree[rig::follow].toString();
    if (follow.isNotEmpty())
    {
        g.setFont (LookAndFeel::data (8.5f));
        g.setColour (p.p10);
        g.drawText ("FOLLOWING " + follow.toUpperCase(), juce::Rectangle<int> (x, 38, 180, 10),
                    juce::Justification::centredLeft, true);
    }

    if (o.status.isNotEmpty())
    {
        g.setFont (LookAndFeel::font (11.0f));
        g.setColour (p.p8.withAlpha ((juce::uint8) 0xd9));
        g.drawFittedText (o.status, juce::Rectangle<int> (200, 49, 780, 13), juce::Justification::centred, 1, 0.7f);
    }
}
} // namespace vesk::zanjara
