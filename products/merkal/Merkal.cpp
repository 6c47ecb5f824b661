/*
 * Turns MIDI notes into a stereo pad played by a pool of six voices. processBlock works in
 * alternation: it renders audio up to the next MIDI event, lets handle change the voices, then
 * renders on from there, so a note begins on its own sample and not at the block's edge. handle
 * and render share state only through the pool: one starts and releases envelopes, the other
 * advances them and adds the sound to the buffer. prepareToPlay has to run before playback, since
 * it passes the sample rate to the envelopes and filters.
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
/** A pad: three detuned saws per voice spread across the stereo field, slow to rise and
    to fade, through a gentle low-pass. It has no editor of its own. */
class Merkal final : public ProductBase
{
public:
    Merkal()
        : ProductBase (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true),
                       { "VESK MERKAL", true, false, false, EditorKind::none }),
          attack (addLevel ("attack", "Attack", 0.5f, [] (float v) { return seconds (attackSeconds (v)); })),
          release (addLevel ("release", "Release", 0.5f, [] (float v) { return seconds (releaseSeconds (v)); })),
          bright (addLevel ("bright", "Bright", 0.4f, percent)),
          width (addLevel ("width", "Width", 0.7f, percent)),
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
        // Assigning a new pool silences whatever was sounding and puts back default voices. The
        // rates are set after it because the assignment would wipe them.
        pool = {};
        for (auto& v : pool.voices)
        {
            v.env.setRate (sampleRate);
            v.left.setRate (sampleRate);
            v.right.setRate (sampleRate);
        }
    }

    double getTailLengthSeconds() const override { return releaseSeconds (release.get()); }

    // Audio thread.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        juce::ScopedNoDenormals noDenormals;
        buffer.clear();
        const auto n = buffer.getNumSamples();
        // Read once per block, so a moved control also reaches notes that are already sounding,
        // from the next block on.
        const auto a = attackSeconds (attack.get()), r = releaseSeconds (release.get());
        for (auto& v : pool.voices)
            v.env.setTimes (a, 1.5f, 0.85f, r);

        int done = 0;
        for (const auto m : midi)
        {
            // Clamping keeps render inside the buffer. In a block of 64 samples an event stamped
            // 70 is handled at 64, after all 64 samples are rendered, and is heard from the next
            // block.
            const auto pos = juce::jlimit (0, n, m.samplePosition);
            render (buffer, done, pos - done);
            done = pos;
            handle (m.getMessage());
        }
        // Covers the stretch after the last event, or the whole block when there was none.
        render (buffer, done, n - done);
    }

private:
    // The two filters are separate because the left and right signals differ once width is above
    // zero, and a filter keeps its own history.
    struct Voice
    {
        int note = -1;
        uint32_t age = 0;
        float velocity = 0.0f, hz = 220.0f;
        dsp::Envelope env;
        dsp::Oscillator osc[3];
        dsp::Filter left, right;

        bool active() const noexcept { return env.isActive(); }
        bool releasing() const noexcept { return env.isReleasing(); }
    };

    static float attackSeconds (float v) noexcept { return expLerp (0.01f, 4.0f, v); }
    static float releaseSeconds (float v) noexcept { return expLerp (0.05f, 8.0f, v); }
    static juce::String seconds (float s) { return juce::String (s, 2) + " s"; }

    // Messages other than these are ignored. All-sound-off is treated like all-notes-off, so the
    // voices fade with their release time instead of stopping dead.
    void handle (const juce::MidiMessage& msg) noexcept
    {
        if (msg.isNoteOn())
        {
            auto& v = pool.forNoteOn (msg.getNoteNumber());
            // Has to be read before env.noteOn() below, which starts the envelope and would make
            // an idle voice look busy.
            const auto fresh = ! v.active();
            v.note = msg.getNoteNumber();
            // Velocity is squeezed into the upper half of the range so that soft notes stay
            // audible: 0.5 becomes 0.75 and 1.0 stays 1.0.
            v.velocity = 0.5f + 0.5f * msg.getFloatVelocity();
            v.hz = dsp::noteToHz ((float) v.note);
            // Only an idle voice is reset. Doing this to one that is still sounding would make its
            // waveform jump and click. The three different starting values keep the saws from
            // beginning in step.
            if (fresh)
            {
                v.osc[0].reset (0.0f);
                v.osc[1].reset (0.33f);
                v.osc[2].reset (0.66f);
                v.left.reset();
                v.right.reset();
            }
            v.env.noteOn();
        }
        else if (msg.isNoteOff())
        {
            pool.forNote (msg.getNoteNumber(), [] (Voice& v) { v.env.noteOff(); });
        }
        else if (msg.isAllNotesOff() || msg.isAllSoundOff())
        {
            for (auto& v : pool.voices)
                v.env.noteOff();
        }
    }

    // Adds to what the buffer already holds, so it depends on processBlock having cleared it
    // first.
    void render (juce::AudioBuffer<float>& buffer, int start, int count) noexcept
    {
        // Two events on one sample, or an event at sample 0, leave nothing to render between them.
        if (count <= 0)
            return;
        const auto cut = expLerp (300.0f, 9000.0f, bright.get());
        const auto w = width.get();
        // Scales a single voice down to leave room for chords: level 0.7 gives 0.126 per voice.
        const auto gain = level.get() * 0.18f;
        auto* l = buffer.getWritePointer (0);
        auto* r = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

        for (auto& v : pool.voices)
        {
            if (! v.active())
                continue;
            // The outer saws sit about 12 cents below and above the note, so for 440 Hz they run
            // near 436.9 and 443.1 Hz and beat slowly against the middle one.
            v.osc[0].setFrequency (v.hz * 0.993f, rate);
            v.osc[1].setFrequency (v.hz, rate);
            v.osc[2].setFrequency (v.hz * 1.007f, rate);
            v.left.set (cut, 0.15f);
            v.right.set (cut, 0.15f);
            for (int i = start; i < start + count; ++i)
            {
                const auto e = v.env.next() * v.velocity * gain;
                const auto a = v.osc[0].saw(), b = v.osc[1].saw(), c = v.osc[2].saw();
                // Side holds the difference of the outer saws. At full width the left gets about
                // 0.83a + 0.33b - 0.17c and the right the mirror image; at zero width both sides
                // carry the same signal.
                const auto side = (a - c) * 0.5f * w;
                const auto mid = (a + b + c) * (1.0f / 3.0f);
                l[i] += v.left.lowpass (mid + side) * e;
                if (r != nullptr)
                    r[i] += v.right.lowpass (mid - side) * e;
                // The release can end inside the block. Leaving here saves work, and the other
                // voices' sound in the rest of the buffer is untouched.
                if (! v.active())
                    break;
            }
        }
    }

    double rate = 44100.0;
    // Members are initialised in this declaration order, whatever the constructor's list says, so
    // it decides the order in which the addLevel calls run.
    juce::AudioParameterFloat &attack, &release, &bright, &width, &level;
    dsp::VoicePool<Voice, 6> pool;
};
} // namespace
} // namespace vesk::products

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // JUCE calls this to create the plug-in and takes ownership of the returned object.
    return new vesk::products::Merkal();
}
