/*
 * Declares an editor that makes its controls from the processor's parameter list, so a product
 * needs no editor code of its own.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>
#include <vector>

namespace vesk::products
{
/** A product's own editor: its name and one control per parameter. */
class SliderEditor : public juce::AudioProcessorEditor
{
public:
    SliderEditor (juce::AudioProcessor& processor, bool resizable, int width, int height);
    ~SliderEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    // One parameter's label, widget and link. Just one of the two links is set, according to the
    // kind of widget.
    struct Control
    {
        std::unique_ptr<juce::Label> label;
        std::unique_ptr<juce::Component> widget;
        std::unique_ptr<juce::SliderParameterAttachment> sliderLink;
        std::unique_ptr<juce::ComboBoxParameterAttachment> comboLink;
    };
    std::vector<Control> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderEditor)
};
} // namespace vesk::products
