/*
 * Filters and reshapes a block's MIDI, and sets every shape value from a settings tree. Each
 * struck key keeps a record of the notes sent for it, and its release is built from that record
 * rather than from the current settings, so a transpose changed while the key is down still ends
 * the notes that sounded. Output gathers in a second buffer, which is swapped with the incoming
 * one at the end.
 */
#include "MidiGate.h"
#include "RigNames.h"

namespace vesk::zanjara
{
namespace
{
// Audio thread.
void addNote (juce::MidiBuffer& midi, int status, int note, int velocity, int position)
{
    const juce::uint8 bytes[3] = { (juce::uint8) status, (juce::uint8) note, (juce::uint8) velocity };
    midi.addEvent (bytes, 3, position);
}
} // namespace

MidiGate::MidiGate() : Plumbing (BusesProperties())
{
}

MidiGate::~MidiGate() = default;

void MidiGate::prepareToPlay (double, int)
{
    out.ensureSize (8192);
}

// Audio thread.
void MidiGate::endHeld (Held& record, juce::MidiBuffer& midi, int samplePosition)
{
    // The channel is the one stored at the strike: 3 gives 0x82.
    const int status = 0x80 + juce::jlimit (1, 16, record.channel) - 1;

    for (auto& note : record.notes)
    {
        if (note != -1)
            addNote (midi, status, note, 0, samplePosition);

        // -1 marks an empty slot, so ending the same record twice sends nothing the second time.
        note = -1;
    }
}

// Audio thread.
void MidiGate::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    audio.clear();
    out.clear();

    const bool isOn = on.load();
    const int onlyChannel = channel.load();
    const int toChannel = channelOut.load();
    // Wider than any note can travel, and keeps k + transpose from overflowing.
    const int shift = juce::jlimit (-256, 256, transpose.load());
    const int low = lowest.load();
    const int high = highest.load();
    const int velMin = velLow.load();
    const int velMax = velHigh.load();
    const int fixed = velFixed.load();
    const bool below = octDown.load();
    const bool above = octUp.load();

    // Runs in the first block that sees the switch go off; later key releases then find empty
    // records.
    if (! isOn && wasOn)
        for (auto& byChannel : held)
            for (auto& record : byChannel)
                endHeld (record, out, 0);

    wasOn = isOn;

    for (const auto meta : midi)
    {
        const auto* data = meta.data;
        const int p = meta.samplePosition;

        if (meta.numBytes < 1)
            continue;

        const int status = data[0];
        // A leading data byte carries no channel: it is passed like a system message.
        const int c = (status < 0x80 || status >= 0xf0) ? 0 : (status & 0x0f) + 1;

        if (c != 0 && onlyChannel > 0 && c != onlyChannel)
            continue;

        const int outChannel = toChannel > 0 ? toChannel : c;
        const int type = status & 0xf0;

        if (c != 0 && (type == 0x80 || type == 0x90))
        {
            if (meta.numBytes < 3)   // a cut-off note message: nothing safe to do with it
                continue;

            const int k = data[1] & 0x7f;
            const int v = data[2] & 0x7f;
            auto& record = held[c - 1][k];

            // A note-on with velocity 0 is a release. Releases come before the on, key and
            // velocity tests, so narrowing a range cannot hold one back.
            if (type == 0x80 || v == 0)
            {
                endHeld (record, out, p);
                continue;
            }

            if (! isOn || k < low || k > high || v < velMin || v > velMax)
                continue;

            // A key struck again without a release ends its earlier notes first, since the new
            // strike overwrites the record.
            endHeld (record, out, p);
            record.channel = outChannel;

            const int velocity = juce::jmin (127, fixed > 0 ? fixed : v);
            const int noteOn = 0x90 + juce::jmin (16, outChannel) - 1;
            const int t = k + shift;
            // -1 stands for an octave that is off and fails the range test below. Key 60 with
            // shift 5 and both octaves gives 65, 53 and 77; key 120 unshifted gives 120 and 108,
            // as 132 is out of range.
            const int candidates[3] = { t, below ? t - 12 : -1, above ? t + 12 : -1 };
            int slot = 0;

            for (const int n : candidates)
            {
                if (n < 0 || n > 127)
                    continue;

                addNote (out, noteOn, n, velocity, p);
                record.notes[slot++] = n;
            }

            continue;
        }

        // While off, controllers and system messages stop here too.
        if (! isOn)
            continue;

        // Output channel 5 turns 0xB0 into 0xB4. System messages keep their low nibble, which is
        // part of their type.
        if (c != 0 && toChannel > 0 && meta.numBytes <= 3)
        {
            juce::uint8 bytes[3] = {};
            std::copy (data, data + meta.numBytes, bytes);
            bytes[0] = (juce::uint8) (type | (juce::jmin (16, toChannel) - 1));
            out.addEvent (bytes, meta.numBytes, p);
        }
        else
        {
            out.addEvent (data, meta.numBytes, p);
        }
    }

    // Neither side allocates: the graph gets our sized storage, we keep its for the next block.
    midi.swapWith (out);
}

// Values are stored one at a time, so a block running meanwhile may mix old and new. Missing
// properties leave the gate off, with full ranges and no transpose.
void applyShape (MidiGate& gate, const juce::ValueTree& tree)
{
    gate.on.store ((bool) tree.getProperty (rig::on, false));
    gate.channel.store ((int) tree.getProperty (rig::channel, 0));
    gate.channelOut.store ((int) tree.getProperty (rig::channelOut, 0));
    gate.transpose.store ((int) tree.getProperty (rig::transpose, 0));
    gate.lowest.store ((int) tree.getProperty (rig::lowest, 0));
    gate.highest.store ((int) tree.getProperty (rig::highest, 127));
    gate.velLow.store ((int) tree.getProperty (rig::velLow, 1));
    gate.velHigh.store ((int) tree.getProperty (rig::velHigh, 127));
    gate.velFixed.store ((int) tree.getProperty (rig::velFixed, 0));
    gate.octDown.store ((bool) tree.getProperty (rig::octDown, false));
    gate.octUp.store ((bool) tree.getProperty (rig::octUp, false));
}
} // namespace vesk::zanjara
