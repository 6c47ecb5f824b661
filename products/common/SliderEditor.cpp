/*
 * Builds a row of controls from the processor's parameters, a combo box for a choice and a rotary
 * slider for any other ranged parameter, each tied to its parameter by a JUCE attachment. The
 * constructor fills the controls list before it sets the size, since setting the size calls
 * resized(), which lays that list out. The destructor undoes the attachments first, because they
 * refer to the widgets.
 */
#include "common/SliderEditor.h"

namespace vesk::products
{
SliderEditor::SliderEditor (juce::AudioProcessor& p, bool resizable, int width, int height)
    : AudioProcessorEditor (p)
{
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        if (ranged == nullptr)
            continue;

        Control c;
        c.label = std::make_unique<juce::Label> (juce::String(), ranged->getName (16).toUpperCase());
        c.label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*c.label);

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
        {
            auto box = std::make_unique<juce::ComboBox>();
            // Item IDs start at 1 because a ComboBox uses 0 for no selection. The items go in
            // before the attachment, which selects the current one as it is made.
            box->addItemList (choice->choices, 1);
            c.comboLink = std::make_unique<juce::ComboBoxParameterAttachment> (*choice, *box);
            c.widget = std::move (box);
        }
        else
        {
            auto slider = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
            slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 18);
            c.sliderLink = std::make_unique<juce::SliderParameterAttachment> (*ranged, *slider);
            c.widget = std::move (slider);
        }
        addAndMakeVisible (*c.widget);
        controls.push_back (std::move (c));
    }

    setResizable (resizable, false);
    // A 420 x 200 editor can range from 210 x 100 to 1260 x 600.
    if (resizable)
        setResizeLimits (width / 2, height / 2, width * 3, height * 3);
    setSize (width, height);
}

SliderEditor::~SliderEditor()
{
    // The links go before their widgets.
    for (auto& c : controls)
    {
        c.sliderLink.reset();
        c.comboLink.reset();
    }
}

void SliderEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a1917));
    g.setColour (juce::Colour (0xffe8e2d0));
    g.setFont (juce::Font (18.0f, juce::Font::bold));
    g.drawText (processor.getName(), getLocalBounds().removeFromTop (32).reduced (10, 0), juce::Justification::centredLeft);
}

void SliderEditor::resized()
{
    auto area = getLocalBounds().reduced (8);
    // With the 8 pixel margin the controls start at y = 36, just below the 32 pixel title strip.
    area.removeFromTop (28);
    // Without this return the division below would be by zero.
    if (controls.empty())
        return;
    // Whole pixels only: three controls in 404 pixels get 134 each and 2 stay free at the right.
    const auto w = area.getWidth() / (int) controls.size();
    for (auto& c : controls)
    {
        auto cell = area.removeFromLeft (w).reduced (4);
        c.label->setBounds (cell.removeFromTop (20));
        if (dynamic_cast<juce::ComboBox*> (c.widget.get()) != nullptr)
            c.widget->setBounds (cell.withSizeKeepingCentre (cell.getWidth(), 24));
        else
            c.widget->setBounds (cell);
    }
}
} // namespace vesk::products
