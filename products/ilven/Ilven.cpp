/*
 * Turns held keys, or a built-in phrase when none are held, into timed notes. Each block first
 * takes in the key changes, then plays the steps that fall inside it, then sends the note-offs
 * that are due, and only then moves the sample clock on. play() records each note with an absolute
 * end time in sounding, and releaseDue() ends it, often several blocks later. The host's position
 * sets the steps while it runs; otherwise an internal position does.
 */
#include "common/ProductBase.h"
#include "dsp/Steps.h"

#include <array>

namespace vesk::products
{
namespace
{
/** A MIDI tool without audio: an arpeggiator over the notes held, and, while the host's
    transport runs with no note held, a phrase of bells of its own on the same steps. */
class Ilven final : public ProductBase
{
public:
    Ilven()
        : ProductBase (BusesProperties(), { "VESK ILVEN", true, true, true, EditorKind::fixed, 460, 180 }),
          speed (addChoice ("rate", "Rate", { "1/4", "1/8", "1/16" }, 1)),
          gate (addLevel ("gate", "Gate", 0.5f, [] (float v) { return percent (gateOf (v)); })),
          octaves (addChoice ("octaves", "Octaves", { "1", "2", "3" }, 0)),
          mode (addChoice ("mode", "Mode", { "UP", "DOWN", "UP-DOWN" }, 0))
    {
    }

    // Accepts only a layout with no audio buses at all.
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return layouts.inputBuses.isEmpty() && layouts.outputBuses.isEmpty();
    }

    void prepareToPlay (double sampleRate, int) override
    {
        rate = sampleRate;
        heldCount = soundingCount = 0;
        now = 0;
        counter = 0;
        freePpq = 0.0;
    }

    // Audio thread.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        buffer.clear();
        const auto n = buffer.getNumSamples();

        // Notes are taken in; everything else passes through unchanged.
        Passing passing;
        // Key changes count from the start of the block, whatever their position in it, so the
        // steps below already see the final set of held keys.
        for (const auto m : midi)
        {
            const auto msg = m.getMessage();
            // JUCE reports a note-on with velocity 0 as a note-off, so it lands in the next
            // branch.
            if (msg.isNoteOn())
                hold (msg.getNoteNumber(), msg.getVelocity(), msg.getChannel());
            else if (msg.isNoteOff())
                letGo (msg.getNoteNumber());
            else if (m.numBytes <= 3)
                passing.add (m.samplePosition, m.data, m.numBytes);
        }
        // The passing messages had to be copied first, since m.data points into this buffer.
        midi.clear();
        for (int i = 0; i < passing.count; ++i)
        {
            const auto& p = passing.items[(size_t) i];
            midi.addEvent (p.bytes.data(), p.size, p.offset);
        }

        const auto b = beat();
        // Steps per quarter note for 1/4, 1/8 and 1/16.
        const auto perQuarter = std::array<int, 3> { 1, 2, 4 }[(size_t) juce::jlimit (0, 2, speed.getIndex())];
        // A host that plays but gives no position cannot place steps, so it is treated as stopped.
        const auto running = b.playing && b.hasPpq;

        if (running || heldCount > 0)
        {
            const auto ppq = running ? b.ppq : freePpq;
            const dsp::Steps steps (ppq, b.bpm, rate, n, perQuarter);
            const auto stepSamples = steps.samplesPerQuarter / perQuarter;
            // The note length is a share of the step, at least one sample. At 120 bpm and 48000 Hz
            // an eighth is 12000 samples, and a gate of 0.5 maps to 0.55, which gives 6600.
            for (auto s = steps.first; s <= steps.last; ++s)
                play (midi, steps.offsetOf (s), s, (int64_t) std::max (1.0, stepSamples * gateOf (gate.get())));
        }

        if (! running && heldCount == 0)
        {
            // Nothing drives it any more: end what still sounds.
            for (int i = 0; i < soundingCount; ++i)
                sounding[(size_t) i].offAt = now;
            freePpq = 0.0;
        }
        else if (! running)
        {
            // Moves the internal position by the block's length in quarter notes: 512 samples at
            // 48000 Hz and 120 bpm add about 0.0213.
            freePpq += n / (rate * 60.0 / b.bpm);
        }

        // Must run before now advances, because end times are compared with this block's start.
        releaseDue (midi, n);
        now += n;
    }

private:
    struct Held
    {
        int note = 0, velocity = 0, channel = 1;
    };

    struct Sounding
    {
        int note = 0, channel = 1;
        int64_t offAt = 0;
    };

    // Fixed storage for the messages passed through, so collecting them takes no heap memory on
    // the audio thread. An item holds at most three bytes, and messages beyond 256 in a block are
    // dropped.
    struct Passing
    {
        struct Item
        {
            int offset = 0, size = 0;
            std::array<uint8_t, 3> bytes {};
        };
        std::array<Item, 256> items;
        int count = 0;

        void add (int offset, const uint8_t* data, int size) noexcept
        {
            if (count == (int) items.size() || size <= 0)
                return;
            auto& item = items[(size_t) count++];
            item.offset = offset;
            item.size = size;
            std::copy (data, data + size, item.bytes.begin());
        }
    };

    // Maps the parameter's 0..1 to 10..100 % of a step, so a note never shrinks to nothing.
    static float gateOf (float v) noexcept { return lerp (0.1f, 1.0f, v); }

    void hold (int note, int velocity, int channel) noexcept
    {
        // The first key after silence restarts the pattern and the internal position, so without a
        // running host its step 0 falls on the first sample of this block.
        if (heldCount == 0)
        {
            counter = 0;
            freePpq = 0.0;
        }
        // A key already held keeps its first velocity and channel; a new key beyond the sixteenth
        // is ignored.
        for (int i = 0; i < heldCount; ++i)
            if (held[(size_t) i].note == note)
                return;
        if (heldCount == (int) held.size())
            return;
        // Kept in ascending order: the arpeggio's order.
        int at = heldCount;
        // Larger notes move up one place to open a gap: adding 64 to 60 and 67 gives 60, 64, 67.
        while (at > 0 && held[(size_t) at - 1].note > note)
        {
            held[(size_t) at] = held[(size_t) at - 1];
            --at;
        }
        held[(size_t) at] = { note, velocity, channel };
        ++heldCount;
    }

    // Only removes the key from the pattern, closing the gap to keep the order. A note it has
    // already started still ends at its own time.
    void letGo (int note) noexcept
    {
        for (int i = 0; i < heldCount; ++i)
            if (held[(size_t) i].note == note)
            {
                for (int j = i + 1; j < heldCount; ++j)
                    held[(size_t) j - 1] = held[(size_t) j];
                --heldCount;
                return;
            }
    }

    // Plays one step. The arpeggio follows its own counter, while the bells follow the step number
    // and so stay tied to the host's position.
    void play (juce::MidiBuffer& midi, int offset, int64_t step, int64_t length) noexcept
    {
        int note = 0, velocity = 0, channel = 1;
        if (heldCount > 0)
        {
            const auto octaveCount = octaves.getIndex() + 1;
            const auto span = heldCount * octaveCount;
            // UP-DOWN visits neither end twice: a span of 4 has a period of 6 and goes 0 1 2 3 2
            // 1. With a span of 1 that period would be 0, a modulo by zero, hence the plain span.
            auto i = (int) (counter++ % (uint64_t) (mode.getIndex() == 2 && span > 1 ? 2 * span - 2 : span));
            if (mode.getIndex() == 1)
                i = span - 1 - i;
            else if (mode.getIndex() == 2 && i >= span)
                i = 2 * span - 2 - i;
            // The index runs through the keys, then again an octave higher: with three keys, 4 is
            // the second key plus 12.
            const auto& h = held[(size_t) (i % heldCount)];
            note = h.note + 12 * (i / heldCount);
            velocity = h.velocity;
            channel = h.channel;
        }
        else
        {
            static constexpr std::array<int, 8> kBells { 72, 79, 76, 84, 74, 79, 71, 67 };
            // Adding 8 keeps the index in range for steps before the song's zero: step -1 gives 7.
            const auto i = (int) (((step % 8) + 8) % 8);
            note = kBells[(size_t) i] + 12 * (octaves.getIndex() > 0 && (step / 8) % 2 == 1 ? 1 : 0);
            velocity = i == 0 ? 110 : 84;
        }
        note = juce::jlimit (0, 127, note);

        // A note still sounding is ended before it sounds again.
        for (int i = 0; i < soundingCount; ++i)
            if (sounding[(size_t) i].note == note && sounding[(size_t) i].channel == channel)
            {
                midi.addEvent (juce::MidiMessage::noteOff (channel, note), offset);
                removeSounding (i);
                break;
            }
        // When all 32 places are taken, the note started earliest is ended to make room; removals
        // keep the list in starting order.
        if (soundingCount == (int) sounding.size())
        {
            midi.addEvent (juce::MidiMessage::noteOff (sounding[0].channel, sounding[0].note), offset);
            removeSounding (0);
        }
        // The velocity stays at 1 or more, since 0 would mean a note-off.
        midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) juce::jlimit (1, 127, velocity)), offset);
        sounding[(size_t) soundingCount++] = { note, channel, now + offset + length };
    }

    void releaseDue (juce::MidiBuffer& midi, int numSamples) noexcept
    {
        for (int i = 0; i < soundingCount;)
        {
            const auto& s = sounding[(size_t) i];
            // An end time on the next block's first sample is left for that block.
            if (s.offAt < now + numSamples)
            {
                midi.addEvent (juce::MidiMessage::noteOff (s.channel, s.note), (int) juce::jlimit<int64_t> (0, numSamples - 1, s.offAt - now));
                // The next entry has slid into place i, so i must not advance.
                removeSounding (i);
            }
            else
            {
                ++i;
            }
        }
    }

    void removeSounding (int i) noexcept
    {
        for (int j = i + 1; j < soundingCount; ++j)
            sounding[(size_t) j - 1] = sounding[(size_t) j];
        --soundingCount;
    }

    double rate = 44100.0;
    // Members are initialised in the order declared, so this order is also the order in which the
    // parameters are added.
    juce::AudioParameterChoice& speed;
    juce::AudioParameterFloat& gate;
    juce::AudioParameterChoice &octaves, &mode;

    std::array<Held, 16> held;
    std::array<Sounding, 32> sounding;
    int heldCount = 0, soundingCount = 0;
    // Samples processed since prepareToPlay; the end times in sounding are on this scale.
    int64_t now = 0;
    uint64_t counter = 0;
    double freePpq = 0.0;
};
} // namespace
} // namespace vesk::products

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vesk::products::Ilven();
}
