/*
 * Shows the main level as a fader, two meter bars and a text readout. A fader move goes to the
 * engine, and refresh brings the rig's stored level back into the fader. The two meter levels are
 * set from outside, by MixerView's timer, which then asks for a repaint; paint only reads them.
 */
#include "MasterStrip.h"
#include "Meters.h"
#include "look/Legible.h"
#include "look/LookAndFeel.h"
#include "look/Shown.h"
#include "look/SliderTip.h"
#include "window/LearnMenu.h"

namespace vesk::zanjara::ui
{
MixerView::MasterStrip::MasterStrip (MixerView& o) : owner (o)
{
    makeLevelFader (fader);
    setSliderTip (fader, "MASTER: everything that runs to the main out (double-click: 0 dB; right-click: MIDI LEARN)");
    fader.onDragStart = [this] { newStep = true; };
    fader.onValueChange = [this]
    {
        // The first change of a drag asks for a new step and clears newStep, so the rest of the
        // drag passes false. A change made without the mouse button passes true each time.
        owner.engine.setMasterLevel ((float) fader.getValue(), newStep || ! fader.isMouseButtonDown());
        newStep = false;
    };
    fader.onLearn = [this] { showLearnMenu (owner.engine, "master", &fader, owner.say); };
    addAndMakeVisible (fader);
    refresh();
}

MixerView::MasterStrip::~MasterStrip() = default;

void MixerView::MasterStrip::refresh()
{
    // Set without notification: otherwise onValueChange would send the level just read back to the
    // engine.
    if (! fader.isMouseButtonDown())
        fader.setValue (shown (owner.engine.rigTree.getProperty (rig::masterLevel, 1.0), 1.0f), juce::dontSendNotification);
    repaint();
}

void MixerView::MasterStrip::resized()
{
    const int W = getWidth(), H = getHeight();
    fader.setBounds (8, 46, juce::jmax (0, W - 50), juce::jmax (0, H - 70));
    meterArea = { (float) (W - 38), 52.0f, (float) juce::jmax (0, 26), (float) juce::jmax (0, H - 82) };
}

void MixerView::MasterStrip::paint (juce::Graphics& g)
{
    const auto& p = currentPalette();
    const int W = getWidth(), H = getHeight();
    LookAndFeel::drawPanel (g, juce::Rectangle<float> (2.0f, 0.0f, (float) W - 4.0f, (float) H), {}, true);

    g.setFont (LookAndFeel::heading (12.0f));
    g.setColour (p.p8);
    g.drawText ("MASTER", 10, 6, W - 20, 18, juce::Justification::centredLeft, true);
    g.setFont (LookAndFeel::data (8.5f));
    g.setColour (legible::reach (p.p7, p.p1, 5.0f));
    g.drawText ("MAIN OUT", 10, 26, W - 20, 11, juce::Justification::centredLeft, true);

    const auto m = meterArea;
    meterBar (g, { m.getX(), m.getY(), juce::jmax (0.0f, 0.45f * m.getWidth()), m.getHeight() }, meterLeft);
    // Each bar takes 45% of the area and the gap 10%: at 26 px wide, two bars of 11.7 px stand 2.6
    // px apart.
    const float rightX = m.getX() + 0.55f * m.getWidth();
    meterBar (g, { rightX, m.getY(), juce::jmax (0.0f, m.getRight() - rightX), m.getHeight() }, meterRight);

    g.setFont (LookAndFeel::data (10.0f));
    g.setColour (p.p8.withAlpha ((juce::uint8) 0xd9));
    g.drawText (readout.of (fader.getValue()), 6, H - 22, W - 12, 14, juce::Justification::centred, true);
}
} // namespace vesk::zanjara::ui
