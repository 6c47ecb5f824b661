#include "look/TempoField.h"

namespace vesk::zanjara
{
TempoField::~TempoField() = default;
void TempoField::mouseEnter (const juce::MouseEvent&) {}
void TempoField::mouseExit (const juce::MouseEvent&) {}
void TempoField::mouseDown (const juce::MouseEvent&) {}
void TempoField::mouseDrag (const juce::MouseEvent&) {}
void TempoField::mouseUp (const juce::MouseEvent&) {}
void TempoField::mouseDoubleClick (const juce::MouseEvent&) {}
void TempoField::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
void TempoField::paint (juce::Graphics&) {}
void TempoField::change (double, bool) {}
} // namespace vesk::zanjara
