/*
 * Repeats the input as echoes timed to the host's tempo. Two delay lines hold the past signal: for
 * each sample, processBlock reads both, crosses, darkens and attenuates what it read, and pushes
 * that back together with the new input. The delay time is smoothed and kept in samples, and
 * prepareToPlay marks it as unset because the tempo only becomes known in the first block. The
 * lines are sized there too, and their capacity limits the delay used later.
 */
#include "common/ProductBase.h"
#include "common/Stereo.h"
#include "dsp/DelayLine.h"
#include "dsp/Filter.h"

#include <array>

namespace vesk::products
{
namespace
{
/** A stereo delay whose time is a note value at the play head's tempo, with a darkening
    feedback path and a cross-feed that lets the echoes walk from side to side. */
class Sumbra final : public ProductBase
{
public:
    Sumbra()
        : ProductBase (stereoEffectBuses(), { "VESK SUMBRA", false, false, false, EditorKind::resizable, 520, 200 }),
          time (addChoice ("time", "Time", { "1/16", "1/8", "1/8 DOTTED", "1/4", "1/2" }, 2)),
          feedback (addLevel ("feedback", "Feedback", 0.45f, [] (float v) { return percent (feedbackOf (v)); })),
          tone (addLevel ("tone", "Tone", 0.6f, percent)),
          cross (addLevel ("cross", "Cross", 0.5f, percent)),
          mix (addLevel ("mix", "Mix", 0.35f, percent))
    {
    }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override { return stereoEffectLayout (layouts); }

    void prepareToPlay (double sampleRate, int) override
    {
        rate = sampleRate;
        // A half note at 20 BPM, the slowest tempo taken.
        const auto most = (int) std::ceil (kLongestSeconds * sampleRate);
        left.prepare (most);
        right.prepare (most);
        darkLeft.setRate (sampleRate);
        darkRight.setRate (sampleRate);
        darkLeft.reset();
        darkRight.reset();
        delay.setTime (0.05f, sampleRate);
        // A negative value can't be a real delay, so it serves as the sign that none has been set
        // yet.
        delay.jump (-1.0f);
    }

    double getTailLengthSeconds() const override
    {
        // Until the echoes fall below -60 dB, at the slowest note of this setting at 60 BPM.
        const auto fb = std::max (0.01f, feedbackOf (feedback.get()));
        // Solves fb to the power of n = 0.001 for n. The default feedback of 0.45 gives fb 0.414
        // and about 7.8 echoes, which at a dotted eighth of 0.75 beats makes roughly 5.9 s. The
        // lower limit on fb avoids the logarithm of zero.
        const auto echoes = std::log (0.001f) / std::log (fb);
        return juce::jlimit (0.0, (double) kLongestSeconds, (double) (beatsOf (time.getIndex()) * echoes));
    }

    // Audio thread.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        juce::ScopedNoDenormals noDenormals;
        const auto n = buffer.getNumSamples();
        if (buffer.getNumChannels() == 0 || n == 0)
            return;

        const auto b = beat();
        // A dotted eighth at 120 BPM and 48 kHz is 0.75 * 60 / 120 * 48000 = 18000 samples. The
        // limits keep the read inside the line when the tempo is very slow.
        const auto samples = juce::jlimit (1.0f, (float) left.capacity() - 2.0f,
                                           (float) (beatsOf (time.getIndex()) * 60.0 / b.bpm * rate));
        // The first block goes straight to its delay; otherwise it would glide up from the marker.
        // Later tempo or note changes do glide, which avoids a click.
        if (delay.value < 0.0f)
            delay.jump (samples);
        delay.target = samples;
        const auto fb = feedbackOf (feedback.get());
        const auto x = cross.get();
        const auto w = mix.get();
        const auto cut = expLerp (800.0f, 16000.0f, tone.get());
        darkLeft.set (cut, 0.0f);
        darkRight.set (cut, 0.0f);

        auto* l = buffer.getWritePointer (0);
        auto* r = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
        for (int i = 0; i < n; ++i)
        {
            const auto d = delay.next();
            // For mono, both lines get the same input, so the crossed path still works.
            const auto inL = l[i], inR = r != nullptr ? r[i] : inL;
            // Read before the pushes below, because the values pushed depend on these echoes.
            const auto echoL = left.read (d), echoR = right.read (d);
            // Cross 0 keeps each echo on its side, 1 swaps sides at every repeat and 0.5 feeds
            // both equally. The two weights add up to 1, so crossing adds no gain to the loop.
            const auto backL = darkLeft.lowpass ((1.0f - x) * echoL + x * echoR) * fb;
            const auto backR = darkRight.lowpass ((1.0f - x) * echoR + x * echoL) * fb;
            left.push (inL + backL);
            right.push (inR + backR);
            // The echo is taken ahead of the low-pass, so the first repeat is as bright as the
            // input and each later one is darker.
            l[i] = inL * (1.0f - w) + echoL * w;
            if (r != nullptr)
                r[i] = inR * (1.0f - w) + echoR * w;
        }
    }

private:
    static constexpr float kLongestSeconds = 6.0f;

    // Lengths in quarter-note beats, in the same order as the names given to addChoice; the two
    // lists must change together. An index outside them is clamped.
    static double beatsOf (int index) noexcept
    {
        static constexpr std::array<double, 5> beats { 0.25, 0.5, 0.75, 1.0, 2.0 };
        return beats[(size_t) juce::jlimit (0, 4, index)];
    }
    // The loop gain stops at 0.92, so echoes die away even at full feedback.
    static float feedbackOf (float v) noexcept { return v * 0.92f; }

    double rate = 44100.0;
    juce::AudioParameterChoice& time;
    juce::AudioParameterFloat &feedback, &tone, &cross, &mix;
    dsp::DelayLine left, right;
    dsp::Filter darkLeft, darkRight;
    dsp::Smoothed delay;
};
} // namespace
} // namespace vesk::products

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vesk::products::Sumbra();
}
