/*
 * Adds reverb to a mono or stereo signal by sending each input sample through a pre-delay line,
 * then through JUCE's reverb, and blending the result with the untouched input. The reverb is set
 * to give wet sound only, so the blend is made here with a smoothed mix value. prepareToPlay sizes
 * the delay lines for the longest pre-delay, which processBlock relies on when it reads them.
 */
#include "common/ProductBase.h"
#include "common/Stereo.h"
#include "dsp/DelayLine.h"
#include "dsp/Filter.h"

namespace vesk::products
{
namespace
{
/** A stereo reverb: a short pre-delay into a room of combs and all-passes. */
class Nimra final : public ProductBase
{
public:
    Nimra()
        : ProductBase (stereoEffectBuses(), { "VESK NIMRA", false, false, false, EditorKind::resizable, 460, 200 }),
          size (addLevel ("size", "Size", 0.7f, percent)),
          damping (addLevel ("damping", "Damping", 0.4f, percent)),
          width (addLevel ("width", "Width", 1.0f, percent)),
          predelay (addLevel ("predelay", "Pre-delay", 0.2f, [] (float v) { return milliseconds (predelaySeconds (v)); })),
          mix (addLevel ("mix", "Mix", 0.5f, percent))
    {
    }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override { return stereoEffectLayout (layouts); }

    void prepareToPlay (double sampleRate, int) override
    {
        rate = sampleRate;
        room.setSampleRate (sampleRate);
        room.reset();
        // The longest pre-delay is 0.1 s, about 4800 samples at 48 kHz; the two extra samples are
        // a margin above the longest read.
        const auto most = (int) std::ceil (predelaySeconds (1.0f) * sampleRate) + 2;
        preLeft.prepare (most);
        preRight.prepare (most);
        wet.setTime (0.02f, sampleRate);
        // Starts at the current mix, so playback doesn't open with a glide towards it.
        wet.jump (mix.get());
    }

    // An estimate that grows with the room, from 1 s to 8 s; size 0.7 gives 5.9 s.
    double getTailLengthSeconds() const override { return 1.0 + 7.0 * size.get(); }

    // Audio thread.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        juce::ScopedNoDenormals noDenormals;
        const auto n = buffer.getNumSamples();
        if (buffer.getNumChannels() == 0 || n == 0)
            return;

        juce::Reverb::Parameters p;
        // Maps size onto 0.5 to 0.99, so the room stays below the full value of 1. Size 0.7 gives
        // 0.843.
        p.roomSize = 0.5f + 0.49f * size.get();
        p.damping = damping.get();
        p.width = width.get();
        // Were any dry signal let through here, it would arrive late by the pre-delay and be added
        // to the dry part blended below.
        p.wetLevel = 1.0f;
        p.dryLevel = 0.0f;
        room.setParameters (p);
        wet.target = mix.get();

        auto* left = buffer.getWritePointer (0);
        // With one channel, right is the same pointer as left. The comparison in the loop then
        // skips the second write, which would blend the finished sample again.
        auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : left;
        // Even at a pre-delay of zero the read stays at least one sample back. A setting of 0.2
        // means 20 ms, or 960 samples at 48 kHz.
        const auto delay = std::max (1.0f, predelaySeconds (predelay.get()) * (float) rate);

        for (int i = 0; i < n; ++i)
        {
            // The output overwrites the input in place, so both dry samples are copied first.
            const auto dryL = left[i], dryR = right[i];
            preLeft.push (dryL);
            preRight.push (dryR);
            float l = preLeft.read (delay), r = preRight.read (delay);
            // Works on one sample pair at a time so that pre-delay, reverb and mix smoothing
            // advance together; the reverb keeps its state between calls.
            room.processStereo (&l, &r, 1);
            const auto w = wet.next();
            left[i] = dryL * (1.0f - w) + l * w;
            if (right != left)
                right[i] = dryR * (1.0f - w) + r * w;
        }
    }

private:
    static float predelaySeconds (float v) noexcept { return v * 0.1f; }

    double rate = 44100.0;
    juce::AudioParameterFloat &size, &damping, &width, &predelay, &mix;
    juce::Reverb room;
    dsp::DelayLine preLeft, preRight;
    dsp::Smoothed wet;
};
} // namespace
} // namespace vesk::products

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vesk::products::Nimra();
}
