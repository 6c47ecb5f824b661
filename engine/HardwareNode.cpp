#include "HardwareNode.h"
#include <algorithm>

namespace vesk::zanjara
{
namespace
{
// Room for thousands of notes in one block; a block beyond it still goes out, only then at the cost of a grow.
constexpr size_t kOutgoingBytes = 65536;
} // namespace

HardwareNode::HardwareNode (const juce::String& boxName, std::unique_ptr<Outlet::Sink> boxSink, int boxChannel)
    : Plumbing (stereo()),
      name (boxName),
      sink (std::move (boxSink)),
      // Beyond 16 the rewrite would spill into the status nibble and turn a note into another message.
      channel (juce::jlimit (0, 16, boxChannel))
{
}

HardwareNode::~HardwareNode()
{
    juce::MidiBuffer offs;
    for (int c = 0; c < 16; ++c)
        for (int note = 0; note < 128; ++note)
            if (sounding[c][note])
                offs.addEvent (juce::MidiMessage::noteOff (c + 1, note, (juce::uint8) 0), 0);

    if (! offs.isEmpty() && sink != nullptr)
        sink->send (offs, rate, 0.0);
    sink.reset();
}

void HardwareNode::prepareToPlay (double newRate, int)
{
    rate = newRate;
    outgoing.ensureSize (kOutgoingBytes);
}

// Audio thread.
void HardwareNode::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi)
{
    // The audio is the box's return and leaves as it came.
    if (midi.isEmpty())
        return;

    outgoing.clear();
    for (const auto meta : midi)
    {
        const auto* data = meta.data;
        const int size = meta.numBytes;
        if (size <= 0)
            continue;

        juce::uint8 copy[3];
        const juce::uint8* message = data;
        const juce::uint8 status = data[0];
        if (channel > 0 && status >= 0x80 && status < 0xf0 && size <= 3)
        {
            std::copy (data, data + size, copy);
            copy[0] = (juce::uint8) ((status & 0xf0) | (channel - 1));
            message = copy;
        }

        const int kind = message[0] & 0xf0;
        if (size >= 3 && (kind == 0x80 || kind == 0x90))
            sounding[message[0] & 0x0f][message[1] & 0x7f] = kind == 0x90 && (message[2] & 0x7f) > 0;

        outgoing.addEvent (message, size, meta.samplePosition);
    }

    // A box passes no MIDI on into the graph. Its notes leave at once: the line-up delays its returning audio instead.
    midi.clear();
    if (sink != nullptr)
        sink->send (outgoing, rate, 0.0);
}
} // namespace vesk::zanjara
