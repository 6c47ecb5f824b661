#include "look/Thanks.h"

namespace vesk::thanks
{
void NameSpot::mouseUp (const juce::MouseEvent&) {}

Page::Page (const juce::String& t) : title (t) { setWantsKeyboardFocus (true); }
Page::~Page() = default;
void Page::showOver (juce::Component&) {}
juce::Font Page::engraved (float size, float kerning) { return juce::Font (size).withExtraKerningFactor (kerning); }
void Page::paint (juce::Graphics&) {}
void Page::resized() {}
bool Page::keyPressed (const juce::KeyPress&) { return false; }
void Page::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
void Page::mouseMove (const juce::MouseEvent&) {}
void Page::mouseExit (const juce::MouseEvent&) {}
void Page::mouseUp (const juce::MouseEvent&) {}
void Page::timerCallback() {}
void Page::scrollBy (float) {}
void Page::close() {}
} // namespace vesk::thanks
