/*
 * Plays three synthesised drums from two sources, incoming MIDI notes and a built-in pattern
 * locked to the host's position. processBlock first gathers the hits of both into one list with
 * sample offsets, sorts it, and then walks through the block, triggering drums as their offsets
 * come up and mixing their output. The drums keep sounding across blocks, while the list lasts for
 * a single one. prepareToPlay replaces the drums and gives them the sample rate.
 */
#include "common/ProductBase.h"
#include "dsp/Drums.h"
#include "dsp/Steps.h"

#include <array>
#include <string_view>

namespace vesk::products
{
namespace
{
/** A groove box: kick, snare and hat, playing its own pattern in sixteenths while the
    host's transport runs, and on MIDI notes at any time. */
class Torvel final : public ProductBase
{
public:
    Torvel()
        : ProductBase (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true),
                       { "VESK TORVEL", true, false, false, EditorKind::resizable, 520, 220 }),
          kickLevel (addLevel ("kick", "Kick", 0.8f, percent)),
          snareLevel (addLevel ("snare", "Snare", 0.6f, percent)),
          hatLevel (addLevel ("hat", "Hat", 0.45f, percent)),
          tone (addLevel ("tone", "Tone", 0.5f, [] (float v) { return juce::String (juce::roundToInt (lerp (38.0f, 72.0f, v))) + " Hz"; })),
          decay (addLevel ("decay", "Decay", 0.5f, [] (float v) { return juce::String (juce::roundToInt (expLerp (60.0f, 900.0f, v))) + " ms"; })),
          pattern (addChoice ("pattern", "Pattern", { "WALK", "BREAK", "STEP" }, 0))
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
        // Fresh drums cut off any sound still ringing; prepare must come after this, since the
        // assignment discards what it sets.
        kick = {};
        snare = {};
        hat = {};
        kick.prepare (sampleRate);
        snare.prepare (sampleRate);
        hat.prepare (sampleRate);
    }

    double getTailLengthSeconds() const override { return 1.0; }

    // Audio thread.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        juce::ScopedNoDenormals noDenormals;
        const auto n = buffer.getNumSamples();
        buffer.clear();

        Hits hits;
        for (const auto m : midi)
        {
            const auto msg = m.getMessage();
            // Note-offs are ignored, because a drum fades by its own decay however long the key is
            // held.
            if (msg.isNoteOn())
                hits.add (m.samplePosition, drumFor (msg.getNoteNumber()), msg.getFloatVelocity());
        }

        const auto b = beat();
        // The pattern needs a musical position from the host. Without one, or while stopped, only
        // MIDI notes sound.
        if (b.playing && b.hasPpq)
        {
            // The last argument asks for four steps per quarter note, which makes them sixteenths.
            const dsp::Steps steps (b.ppq, b.bpm, rate, n, 4);
            const auto& bars = kPatterns[(size_t) juce::jlimit (0, (int) kPatterns.size() - 1, pattern.getIndex())];
            for (auto s = steps.first; s <= steps.last; ++s)
            {
                // In C++ the remainder of a negative number is negative or zero. Adding 16 wraps
                // positions before the song's start: step -1 becomes 15, the last of the bar.
                const auto i = (int) (((s % 16) + 16) % 16);
                // Steps 0, 4, 8 and 12 fall on the beats and are played louder.
                const auto accent = (i % 4 == 0) ? 1.0f : 0.8f;
                for (int d = 0; d < 3; ++d)
                    if (bars[(size_t) d][(size_t) i] == 'x')
                        hits.add (steps.offsetOf (s), d, accent);
            }
        }
        // MIDI hits were added before the pattern's, so offsets can run backwards at the join; the
        // trigger loop below expects them in rising order.
        hits.sort();

        const auto kickGain = kickLevel.get(), snareGain = snareLevel.get(), hatGain = hatLevel.get();
        const auto body = lerp (38.0f, 72.0f, tone.get());
        const auto length = expLerp (0.06f, 0.9f, decay.get());

        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
        int next = 0;
        for (int i = 0; i < n; ++i)
        {
            // Several hits can share a sample, hence a loop. Testing for <= and not for equality
            // means a hit whose offset is already past still fires and can't block those behind
            // it.
            for (; next < hits.count && hits.items[(size_t) next].offset <= i; ++next)
            {
                const auto& h = hits.items[(size_t) next];
                // All three drums are shaped by the same two controls. With tone at 0.5, body is
                // 55 and the snare gets 187; the snare takes half the decay length and the hat 15
                // % of it.
                if (h.drum == 0)
                    kick.trigger (h.velocity, body, length);
                else if (h.drum == 1)
                    snare.trigger (h.velocity, body * 3.4f, length * 0.5f);
                else
                    hat.trigger (h.velocity, length * 0.15f);
            }
            const auto k = kick.next() * kickGain;
            const auto s = snare.next() * snareGain;
            const auto h = hat.next() * hatGain;
            // Small differences in level place the drums: the kick is central, the snare leans
            // left with 0.9 against 0.8, and the hat leans right with 0.7 against 1.0.
            left[i] = k + s * 0.9f + h * 0.7f;
            if (right != nullptr)
                right[i] = k + s * 0.8f + h * 1.0f;
        }
    }

private:
    // The offset counts samples from the start of the block; drum is 0 for kick, 1 for snare and 2
    // for hat, matching the row order in kPatterns.
    struct Hit
    {
        int offset = 0, drum = 0;
        float velocity = 0.0f;
    };

    // A fixed array, so collecting hits on the audio thread never allocates memory.
    struct Hits
    {
        std::array<Hit, 128> items;
        int count = 0;

        void add (int offset, int drum, float velocity) noexcept
        {
            // Hits beyond 128 are dropped. As MIDI is added first, the pattern's steps are the
            // first to go in a crowded block.
            if (count < (int) items.size())
                items[(size_t) count++] = { offset, drum, velocity };
        }

        // An insertion sort in place. The strict > is what leaves equal offsets alone; >= would
        // keep swapping them.
        void sort() noexcept
        {
            // Stable, so a note and a step on one sample keep their order.
            for (int i = 1; i < count; ++i)
                for (int j = i; j > 0 && items[(size_t) j - 1].offset > items[(size_t) j].offset; --j)
                    std::swap (items[(size_t) j - 1], items[(size_t) j]);
        }
    };

    // The listed notes are the kick, snare and hi-hat keys of the General MIDI drum map.
    static int drumFor (int note) noexcept
    {
        switch (note)
        {
            case 35: case 36: return 0;
            case 38: case 40: return 1;
            case 42: case 44: case 46: return 2;
            // Any other key still plays something: 60 gives the kick, 61 the snare and 62 the hat.
            default: return note % 3;
        }
    }

    // Kick, snare and hat over one bar of sixteenths.
    static constexpr std::array<std::array<std::string_view, 3>, 3> kPatterns {{
        {{ "x...x...x...x...", "....x.......x...", "..x...x...x...xx" }},
        {{ "x.....x...x.....", "....x.......x..x", "x.x.x.x.x.x.x.x." }},
        {{ "x..x..x...x..x..", "....x..x....x...", ".xx.xxx..xx.xxx." }},
    }};

    double rate = 44100.0;
    juce::AudioParameterFloat &kickLevel, &snareLevel, &hatLevel, &tone, &decay;
    juce::AudioParameterChoice& pattern;
    // One instance per drum, so a new hit goes to the same one that may still be ringing.
    dsp::Kick kick;
    dsp::Snare snare;
    dsp::Hat hat;
};
} // namespace
} // namespace vesk::products

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Ownership passes to JUCE, which deletes the object when the plug-in is closed.
    return new vesk::products::Torvel();
}
