#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <vector>

namespace vesk::products
{
/** What every stand-in product shares: its flags, its parameters (each kept 0..1 inside,
    shown in its own units, so that a stored state comes back bit for bit), its state and
    its editor. Compiled once for all products: nothing here may read a JucePlugin_ macro. */
class ProductBase : public juce::AudioProcessor
{
public:
    enum class EditorKind { none, fixed, resizable };

    struct Traits
    {
        juce::String name;
        bool midiIn = false, midiOut = false, midiEffect = false;
        EditorKind editor = EditorKind::none;
        int editorWidth = 420, editorHeight = 200;
    };

    ProductBase (const BusesProperties& buses, Traits traits);
    ~ProductBase() override;

    const juce::String getName() const override { return traits.name; }
    bool acceptsMidi() const override { return traits.midiIn; }
    bool producesMidi() const override { return traits.midiOut; }
    bool isMidiEffect() const override { return traits.midiEffect; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "DEFAULT"; }
    void changeProgramName (int, const juce::String&) override {}

    bool hasEditor() const override { return traits.editor != EditorKind::none; }
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& dest) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void releaseResources() override {}

    /** The play head's position of this block, when the host gives one (audio thread). */
    struct Beat
    {
        bool playing = false, hasPpq = false;
        double ppq = 0.0, bpm = 120.0;
    };
    Beat beat() const noexcept;

    const Traits traits;

protected:
    static BusesProperties stereoEffectBuses()
    {
        return BusesProperties()
            .withInput ("Input", juce::AudioChannelSet::stereo(), true)
            .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    }

    /** A parameter whose host value is its place between the ends of its range. */
    juce::AudioParameterFloat& addLevel (const juce::String& id, const juce::String& name, float defaultValue,
                                         std::function<juce::String (float)> text);
    juce::AudioParameterChoice& addChoice (const juce::String& id, const juce::String& name,
                                           const juce::StringArray& choices, int defaultIndex);

    static juce::String percent (float v);

private:
    std::vector<juce::RangedAudioParameter*> params;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProductBase)
};

/** A value between two ends, straight or on a logarithmic scale (0..1 in). */
inline float lerp (float from, float to, float t) noexcept { return from + (to - from) * t; }
inline float expLerp (float from, float to, float t) noexcept { return from * std::pow (to / from, t); }
} // namespace vesk::products
