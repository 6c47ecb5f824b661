/*
 * Turns mouse gestures into tempo changes and draws the result. Drag, wheel and double-click all
 * end in change(), which stores the value, tells the owner and repaints. A drag depends on
 * mouseDown having set dragging and dragStart, so a press it turned down, for a popup click or a
 * disabled field, moves nothing.
 */
#include "look/TempoField.h"
#include "look/LookAndFeel.h"
#include "look/PopupClick.h"
#include <cmath>

namespace vesk::zanjara
{
TempoField::~TempoField() = default;

void TempoField::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void TempoField::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void TempoField::mouseDown (const juce::MouseEvent& e)
{
    if (ui::isPopupClick (e))
    {
        // A disabled field still offers MIDI learn; a popup click never starts a drag.
        if (onLearn)
            onLearn();
        return;
    }

    if (! isEnabled())
        return;

    dragging = true;
    movedInDrag = false;
    dragStart = value;
}

void TempoField::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const double dy = e.getDistanceFromDragStartY();
    // Measured from the press, not from the last event, so rounding never builds up. Upwards dy is
    // negative: 40 pixels up from 120 gives 130, or 120.8 with shift.
    const double v = dragStart - dy * (e.mods.isShiftDown() ? 0.02 : 0.25);
    const double snapped = juce::jlimit (kLowest, kHighest, std::round (v * 10.0) / 10.0);

    // Without this, tiny movements would report the same tempo again and use up the first flag
    // that marks a new undo step.
    if (snapped == value)
        return;

    change (snapped, ! movedInDrag);
    movedInDrag = true;
}

void TempoField::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    repaint();
}

void TempoField::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (ui::isPopupClick (e) || ! isEnabled())
        return;

    change (kDefault, true);
}

void TempoField::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled())
        return;

    // Whole BPM per notch, off the drag grid; a sideways-only gesture counts as down.
    change (juce::jlimit (kLowest, kHighest, value + (wheel.deltaY > 0.0f ? 1.0 : -1.0)), true);
}

void TempoField::change (double bpm, bool first)
{
    // Stored before the callback, so an owner that reads value there sees the new tempo.
    value = bpm;
    if (onChange)
        onChange (bpm, first);
    repaint();
}

void TempoField::paint (juce::Graphics& g)
{
    const auto& p = currentPalette();
    const int w = getWidth();
    const int h = getHeight();

    LookAndFeel::drawField (g, { 0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) },
                            isMouseOver() || dragging);

    g.setFont (LookAndFeel::data (14.0f));
    g.setColour (isEnabled() ? p.p8 : p.p10);
    // The number ends 34 pixels from the right edge and the unit takes the last 30, leaving a gap
    // of 4.
    g.drawText (juce::String (value, 1), 0, 0, juce::jmax (w - 34, 0), h, juce::Justification::centredRight, true);

    const int unit = juce::jmin (w, 30);
    g.setFont (LookAndFeel::font (10.0f));
    g.setColour (p.p7);
    g.drawText ("BPM", w - unit, 0, unit, h, juce::Justification::centredLeft, true);
}
} // namespace vesk::zanjara
