/*
 * Distorts up to two channels in place: each sample is boosted, offset, bent by tanh, low-passed,
 * freed of DC and mixed with the dry signal. Left and right run the same steps with their own
 * filters, whose history carries over between blocks. prepareToPlay sets the rates and the fixed
 * DC filters, while processBlock retunes the tone filters for each block.
 */
#include "common/ProductBase.h"
#include "common/Stereo.h"
#include "dsp/Filter.h"

namespace vesk::products
{
namespace
{
/** A saturator: drive into an asymmetric soft clip, a low-pass to tame it and a DC block.
    It has no editor of its own. */
class Rothen final : public ProductBase
{
public:
    Rothen()
        : ProductBase (stereoEffectBuses(), { "VESK ROTHEN", false, false, false, EditorKind::none }),
          drive (addLevel ("drive", "Drive", 0.4f, [] (float v) { return decibels (driveDb (v)); })),
          bias (addLevel ("bias", "Bias", 0.2f, percent)),
          tone (addLevel ("tone", "Tone", 0.7f, [] (float v) { return juce::String (juce::roundToInt (toneHz (v))) + " Hz"; })),
          mix (addLevel ("mix", "Mix", 1.0f, percent)),
          output (addLevel ("output", "Output", 0.75f, [] (float v) { return decibels (outputDb (v)); }))
    {
    }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override { return stereoEffectLayout (layouts); }

    void prepareToPlay (double sampleRate, int) override
    {
        for (auto* f : { &toneLeft, &toneRight, &dcLeft, &dcRight })
        {
            f->setRate (sampleRate);
            f->reset();
        }
        // The DC filters are tuned only here, after their rate is known, as nothing about them
        // depends on a control.
        dcLeft.set (12.0f, 0.0f);
        dcRight.set (12.0f, 0.0f);
    }

    // Audio thread.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        juce::ScopedNoDenormals noDenormals;
        const auto n = buffer.getNumSamples();
        const auto gain = juce::Decibels::decibelsToGain (driveDb (drive.get()));
        const auto offset = bias.get() * 0.5f;
        const auto w = mix.get();
        // Dividing by the root of the drive gain takes back half of the boost in decibels. Drive
        // 0.4 is 14.4 dB, so 7.2 dB come off; with output 0.75, or -1.5 dB, the wet signal is
        // scaled by -8.7 dB, about 0.37.
        const auto out = juce::Decibels::decibelsToGain (outputDb (output.get())) / std::sqrt (gain);
        toneLeft.set (toneHz (tone.get()), 0.1f);
        toneRight.set (toneHz (tone.get()), 0.1f);

        // There are filters for two channels and no more.
        for (int c = 0; c < std::min (2, buffer.getNumChannels()); ++c)
        {
            auto& lp = c == 0 ? toneLeft : toneRight;
            auto& dc = c == 0 ? dcLeft : dcRight;
            auto* x = buffer.getWritePointer (c);
            for (int i = 0; i < n; ++i)
            {
                const auto dry = x[i];
                // Subtracting tanh(offset) makes silence come out as exactly zero. The offset
                // still bends the two halves unequally: at bias 0.2 it is 0.1, and the limits are
                // about +0.90 and -1.10.
                const auto shaped = std::tanh (dry * gain + offset) - std::tanh (offset);
                // The uneven clipping gives the signal an average that moves with its level, which
                // a constant can't remove, so a high-pass follows.
                const auto wet = dc.highpass (lp.lowpass (shaped)) * out;
                // The dry part skips drive and output level, so a mix of 0 returns the input
                // unchanged.
                x[i] = dry * (1.0f - w) + wet * w;
            }
        }
    }

private:
    static float driveDb (float v) noexcept { return v * 36.0f; }
    static float toneHz (float v) noexcept { return expLerp (200.0f, 18000.0f, v); }
    static float outputDb (float v) noexcept { return lerp (-24.0f, 6.0f, v); }

    juce::AudioParameterFloat &drive, &bias, &tone, &mix, &output;
    dsp::Filter toneLeft, toneRight, dcLeft, dcRight;
};
} // namespace
} // namespace vesk::products

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vesk::products::Rothen();
}
