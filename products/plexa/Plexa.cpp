/*
 * Plays MIDI notes on a pool of eight synth voices and writes the same signal to both output
 * channels. processBlock cuts the block at each MIDI event: render fills the part before it, then
 * handle starts or releases voices, so timing is exact to the sample. A voice's envelope drives
 * both its loudness and its filter cutoff, and it also decides when the voice is free again. Rates
 * set in prepareToPlay must be in place before any note is rendered.
 */
#include "common/ProductBase.h"
#include "dsp/Envelope.h"
#include "dsp/Filter.h"
#include "dsp/Oscillator.h"
#include "dsp/Voices.h"

namespace vesk::products
{
namespace
{
/** A polyphonic synth: a saw and a detuned square per voice into a resonant low-pass
    that opens with each note. */
class Plexa final : public ProductBase
{
public:
    Plexa()
        : ProductBase (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true),
                       { "VESK PLEXA", true, false, false, EditorKind::fixed, 560, 200 }),
          cutoff (addLevel ("cutoff", "Cutoff", 0.55f, [] (float v) { return hz (cutoffHz (v)); })),
          resonance (addLevel ("resonance", "Resonance", 0.3f, percent)),
          attack (addLevel ("attack", "Attack", 0.1f, [] (float v) { return ms (attackSeconds (v)); })),
          release (addLevel ("release", "Release", 0.35f, [] (float v) { return ms (releaseSeconds (v)); })),
          detune (addLevel ("detune", "Detune", 0.3f, [] (float v) { return juce::String (juce::roundToInt (v * 50.0f)) + " ct"; })),
          level (addLevel ("level", "Level", 0.7f, percent))
    {
    }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto& out = layouts.getMainOutputChannelSet();
        return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
    }

    void prepareToPlay (double sampleRate, int) override
    {
        rate = sampleRate;
        // Drops all notes and filter history from an earlier run; the new voices then need their
        // rates, hence the loop after it.
        pool = {};
        for (auto& v : pool.voices)
        {
            v.env.setRate (sampleRate);
            v.filter.setRate (sampleRate);
        }
    }

    double getTailLengthSeconds() const override { return releaseSeconds (release.get()); }

    // Audio thread.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        juce::ScopedNoDenormals noDenormals;
        // Voices are added on top of one another in render, so leftover content would be heard
        // along with them.
        buffer.clear();
        const auto n = buffer.getNumSamples();
        const auto a = attackSeconds (attack.get()), r = releaseSeconds (release.get());
        // The two middle values are fixed; only the first and last follow the controls. Sounding
        // voices get them too.
        for (auto& v : pool.voices)
            v.env.setTimes (a, 0.4f, 0.7f, r);

        int done = 0;
        for (const auto m : midi)
        {
            // Event positions are held within the block so that no stretch passed to render can
            // reach beyond the buffer. One clamped to n takes effect after this block's audio.
            const auto pos = juce::jlimit (0, n, m.samplePosition);
            render (buffer, done, pos - done);
            done = pos;
            handle (m.getMessage());
        }
        render (buffer, done, n - done);
    }

private:
    // A voice stays active through its release, until the envelope ends; note is -1, outside the
    // MIDI range, until first used.
    struct Voice
    {
        int note = -1;
        uint32_t age = 0;
        float velocity = 0.0f, hz = 440.0f;
        dsp::Envelope env;
        dsp::Oscillator saw, square;
        dsp::Filter filter;

        bool active() const noexcept { return env.isActive(); }
        bool releasing() const noexcept { return env.isReleasing(); }
    };

    static float cutoffHz (float v) noexcept { return expLerp (80.0f, 12000.0f, v); }
    static float attackSeconds (float v) noexcept { return expLerp (0.001f, 2.0f, v); }
    static float releaseSeconds (float v) noexcept { return expLerp (0.005f, 4.0f, v); }
    // Switches unit at 1000: 1500 is shown as 1.5 kHz, 440 as 440 Hz.
    static juce::String hz (float f) { return f >= 1000.0f ? juce::String (f / 1000.0f, 1) + " kHz" : juce::String (juce::roundToInt (f)) + " Hz"; }
    static juce::String ms (float s) { return juce::String (juce::roundToInt (s * 1000.0f)) + " ms"; }

    void handle (const juce::MidiMessage& msg) noexcept
    {
        if (msg.isNoteOn())
        {
            auto& v = pool.forNoteOn (msg.getNoteNumber());
            // Taken before env.noteOn() changes the answer. It tells an idle voice from one that
            // is still sounding and is being reused.
            const auto fresh = ! v.active();
            v.note = msg.getNoteNumber();
            v.velocity = msg.getFloatVelocity();
            v.hz = dsp::noteToHz ((float) v.note);
            // A reused voice keeps its phases and filter memory so that the wave carries on
            // without a break; only an idle one starts from a known state.
            if (fresh)
            {
                v.saw.reset();
                v.square.reset (0.25f);
                v.filter.reset();
            }
            v.env.noteOn();
        }
        else if (msg.isNoteOff())
        {
            // A note-off only begins the release. The voice goes on rendering until its envelope
            // has run out.
            pool.forNote (msg.getNoteNumber(), [] (Voice& v) { v.env.noteOff(); });
        }
        else if (msg.isAllNotesOff() || msg.isAllSoundOff())
        {
            for (auto& v : pool.voices)
                v.env.noteOff();
        }
    }

    void render (juce::AudioBuffer<float>& buffer, int start, int count) noexcept
    {
        if (count <= 0)
            return;
        const auto base = cutoffHz (cutoff.get());
        const auto res = resonance.get();
        // Turns detune into a frequency ratio, with 1200 cents to the octave. A setting of 0.3 is
        // 15 cents, a ratio of about 1.0087, which puts the square at 443.8 Hz against a saw at
        // 440 Hz.
        const auto spread = std::exp2 (detune.get() * 50.0f / 1200.0f);
        // Keeps a single voice low so that several can sound together: level 0.7 gives 0.175.
        const auto gain = level.get() * 0.25f;
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

        for (auto& v : pool.voices)
        {
            if (! v.active())
                continue;
            // Set on each call and not just at note-on, so turning the detune control also bends
            // notes that are already held.
            v.saw.setFrequency (v.hz, rate);
            v.square.setFrequency (v.hz * spread, rate);
            for (int i = start; i < start + count; ++i)
            {
                // next() advances the envelope, so it is called once per sample and the result is
                // shared by the filter and the amplitude.
                const auto e = v.env.next();
                // Retuning the filter at every sixteenth buffer index spares the cost of doing it
                // per sample. The envelope lifts the cutoff up to four times its base: with a base
                // of 1000 Hz, e at 0.7 and velocity 0.5, it is 2050 Hz. Harder notes are therefore
                // brighter as well as louder.
                if ((i & 15) == 0)
                    v.filter.set (base * (1.0f + 3.0f * e * v.velocity), res);
                // The weights add up to 1, so the blend peaks no higher than a single full-scale
                // wave would.
                const auto x = v.filter.lowpass (0.6f * v.saw.saw() + 0.4f * v.square.square());
                const auto y = x * e * v.velocity * gain;
                left[i] += y;
                if (right != nullptr)
                    right[i] += y;
                // Once the envelope has finished, the voice has nothing more to add to this
                // stretch.
                if (! v.active())
                    break;
            }
        }
    }

    double rate = 44100.0;
    // This order, not that of the constructor's list, is the order in which the parameters are
    // created.
    juce::AudioParameterFloat &cutoff, &resonance, &attack, &release, &detune, &level;
    dsp::VoicePool<Voice, 8> pool;
};
} // namespace
} // namespace vesk::products

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The host wrapper in JUCE owns and later deletes this object.
    return new vesk::products::Plexa();
}
