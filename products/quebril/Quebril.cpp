/*
 * Lowers the main signal's level when a detector rises above the threshold. For each sample,
 * processBlock takes the peak of the chosen sources, smooths it with separate attack and release
 * speeds, converts it to decibels and works out one gain for all main channels. The smoothed level
 * is the only signal state carried from block to block, and prepareToPlay clears it. Processing is
 * in place, as the input and output buses share channels.
 */
#include "common/ProductBase.h"
#include "common/Stereo.h"

namespace vesk::products
{
namespace
{
/** A compressor whose detector listens to its input, to a stereo side chain, or to the
    louder of the two: a gate dug into the side chain ducks the main signal. */
class Quebril final : public ProductBase
{
public:
    Quebril()
        : ProductBase (juce::AudioProcessor::BusesProperties()
                           .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                           .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true)
                           .withOutput ("Output", juce::AudioChannelSet::stereo(), true),
                       { "VESK QUEBRIL", false, false, false, EditorKind::fixed, 600, 200 }),
          threshold (addLevel ("threshold", "Threshold", 0.6f, [] (float v) { return decibels (thresholdDb (v)); })),
          ratio (addLevel ("ratio", "Ratio", 0.3f, [] (float v) { return juce::String (ratioOf (v), 1) + " : 1"; })),
          attack (addLevel ("attack", "Attack", 0.3f, [] (float v) { return milliseconds (attackSeconds (v)); })),
          release (addLevel ("release", "Release", 0.4f, [] (float v) { return milliseconds (releaseSeconds (v)); })),
          makeup (addLevel ("makeup", "Makeup", 0.2f, [] (float v) { return decibels (makeupDb (v)); })),
          key (addChoice ("key", "Key", { "INPUT", "SIDE CHAIN", "BOTH" }, 2))
    {
    }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto& in = layouts.getMainInputChannelSet();
        const auto& out = layouts.getMainOutputChannelSet();
        // Input and output must have the same width, since the signal is processed in place
        // without any up- or downmixing.
        if (in != out || (out != juce::AudioChannelSet::stereo() && out != juce::AudioChannelSet::mono()))
            return false;
        // A layout without a second input bus is accepted; the detector then has only the main
        // input to listen to.
        if (layouts.inputBuses.size() < 2)
            return true;
        const auto& side = layouts.inputBuses[1];
        // The side chain may be narrower or wider than the main bus, because only its peak is
        // used.
        return side.isDisabled() || side == juce::AudioChannelSet::stereo() || side == juce::AudioChannelSet::mono();
    }

    void prepareToPlay (double sampleRate, int) override
    {
        rate = sampleRate;
        envelope = 0.0f;
    }

    // Audio thread.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        juce::ScopedNoDenormals noDenormals;
        const auto n = buffer.getNumSamples();
        // These are views onto channels of the one buffer, not copies, so writing to main changes
        // the output.
        auto main = getBusBuffer (buffer, true, 0);
        auto out = getBusBuffer (buffer, false, 0);
        if (main.getNumChannels() == 0 || n == 0)
            return;
        // The count is tested first because getBus returns null for a bus that doesn't exist.
        const auto hasSide = getBusCount (true) > 1 && getBus (true, 1)->isEnabled() && getBus (true, 1)->getNumberOfChannels() > 0;
        // Without a side chain this points at the main bus, just to have something valid; the loop
        // checks hasSide before reading it.
        const auto side = getBusBuffer (buffer, true, hasSide ? 1 : 0);

        const auto t = thresholdDb (threshold.get());
        // The share of the overshoot to take away. A ratio of 4 gives 0.75, so 12 dB over the
        // threshold is cut by 9 dB and 3 dB remain; a ratio of 1 gives 0 and no compression.
        const auto slope = 1.0f - 1.0f / ratioOf (ratio.get());
        // One-pole smoothing factors. With 10 ms at 48 kHz the factor is about 0.0021, and the
        // envelope covers some 63 % of a step in 480 samples. Both times have a lower limit above
        // zero, which keeps the division finite.
        const auto up = 1.0f - std::exp (-1.0f / (attackSeconds (attack.get()) * (float) rate));
        const auto down = 1.0f - std::exp (-1.0f / (releaseSeconds (release.get()) * (float) rate));
        const auto gainUp = juce::Decibels::decibelsToGain (makeupDb (makeup.get()));
        // The index follows the order of the names given to addChoice: 0 is the input, 1 the side
        // chain, 2 both.
        const auto listen = key.getIndex();

        auto* l = main.getWritePointer (0);
        auto* r = main.getNumChannels() > 1 ? main.getWritePointer (1) : nullptr;
        for (int i = 0; i < n; ++i)
        {
            float level = 0.0f;
            // The detector reads the samples before the gain is applied to them, so it follows the
            // input and not its own result.
            if (listen != 1)
                level = std::max (std::abs (l[i]), r != nullptr ? std::abs (r[i]) : 0.0f);
            // If the side chain alone is chosen but absent, level stays at zero and only the
            // makeup gain is applied.
            if (listen != 0 && hasSide)
                for (int c = 0; c < side.getNumChannels(); ++c)
                    level = std::max (level, std::abs (side.getSample (c, i)));

            // A rising level moves at the attack speed, a falling or equal one at the release
            // speed.
            envelope += (level - envelope) * (level > envelope ? up : down);
            // The floor gives silence a finite value, far below the lowest threshold of -48 dB.
            const auto db = juce::Decibels::gainToDecibels (envelope, -120.0f);
            const auto over = db - t;
            // A hard knee: nothing happens up to the threshold. With the threshold at -20 dB, an
            // envelope of 0.5 is about 14 dB over, so a ratio of 4 asks for -10.5 dB, a gain near
            // 0.3 before makeup.
            const auto target = over > 0.0f ? -over * slope : 0.0f;
            const auto g = juce::Decibels::decibelsToGain (target) * gainUp;
            // Both sides get the same gain, so the stereo image doesn't shift when only one side
            // is loud.
            l[i] *= g;
            if (r != nullptr)
                r[i] *= g;
        }

        // The output bus shares the main input's channels; clear any beyond them.
        for (int c = main.getNumChannels(); c < out.getNumChannels(); ++c)
            out.clear (c, 0, n);
    }

private:
    static float thresholdDb (float v) noexcept { return lerp (-48.0f, 0.0f, v); }
    static float ratioOf (float v) noexcept { return expLerp (1.0f, 20.0f, v); }
    static float attackSeconds (float v) noexcept { return expLerp (0.0001f, 0.1f, v); }
    static float releaseSeconds (float v) noexcept { return expLerp (0.01f, 1.0f, v); }
    static float makeupDb (float v) noexcept { return lerp (0.0f, 24.0f, v); }

    double rate = 44100.0;
    juce::AudioParameterFloat &threshold, &ratio, &attack, &release, &makeup;
    juce::AudioParameterChoice& key;
    // Smoothed peak as a linear value, not in decibels; it has to survive between blocks or the
    // gain would jump at their edges.
    float envelope = 0.0f;
};
} // namespace
} // namespace vesk::products

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vesk::products::Quebril();
}
