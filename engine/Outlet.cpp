#include "Outlet.h"
#include "Clock.h"
#include <cmath>

namespace vesk::zanjara
{
namespace
{
// Room for a busy block of notes and controllers, so the audio thread never grows the buffer.
constexpr size_t kOutBytes = 32768;

// Despite rounding, a tick on the block's start belongs to this block and one on its end to the
// next; and a tick that lands on a sample is not rounded down to the one before.
constexpr double kTickEpsilon = 0.0000001;
constexpr double kSampleEpsilon = 0.000001;

// A song position pointer holds 14 bits of sixteenth notes; beyond that it is held at the last one
// rather than wrapping the receiver back to the top.
int sixteenths (double ppq) noexcept
{
    return (int) juce::jlimit (0.0, 16383.0, std::floor (ppq * 4.0));
}
} // namespace

Outlet::Outlet (const juce::String& portName, Clock& clockToRead, std::unique_ptr<Sink> opened)
    : Plumbing (BusesProperties()), port (portName), transport (&clockToRead), sink (std::move (opened))
{
    out.ensureSize (kOutBytes);
}

Outlet::~Outlet()
{
    // The notes this output left sounding end here, whether it was switched off, unplugged or removed.
    out.clear();
    for (int channel = 0; channel < 16; ++channel)
        for (int note = 0; note < 128; ++note)
            if (sounding[channel][note])
            {
                const juce::uint8 off[] = { (juce::uint8) (0x80 + channel), (juce::uint8) note, 0 };
                out.addEvent (off, 3, 0);
                sounding[channel][note] = false;
            }
    if (! out.isEmpty() && sink != nullptr)
        sink->send (out, rate, 0.0);
    sink.reset();
}

const juce::String Outlet::getName() const { return "MIDI OUT " + port; }

void Outlet::prepareToPlay (double sampleRate, int)
{
    // A device that reports no rate would turn every sample position into an infinite time.
    rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;
    out.ensureSize (kOutBytes);
}

// Audio thread.
void Outlet::addClock()
{
    const auto& b = transport->block;
    const bool on = clock.load (std::memory_order_relaxed);

    if (on)
    {
        if (b.started)
        {
            if (b.ppq <= 0.0)
            {
                out.addEvent (juce::MidiMessage::midiStart(), 0);
            }
            else
            {
                out.addEvent (juce::MidiMessage::songPositionPointer (sixteenths (b.ppq)), 0);
                out.addEvent (juce::MidiMessage::midiContinue(), 0);
            }
        }
        else if (b.relocated && b.playing)
        {
            out.addEvent (juce::MidiMessage::songPositionPointer (sixteenths (b.ppq)), 0);
        }

        if (b.stopped)
            out.addEvent (juce::MidiMessage::midiStop(), 0);

        if (b.playing && b.ppq < b.ppqEnd && b.bpm > 0.0 && b.rate > 0.0
            && std::isfinite (b.ppq) && std::isfinite (b.ppqEnd))
        {
            const int last = juce::jmax (b.numSamples, 1) - 1;
            const auto first = (int64_t) std::ceil (b.ppq * 24.0 - kTickEpsilon);
            auto end = (int64_t) std::ceil (b.ppqEnd * 24.0 - kTickEpsilon);
            // No more ticks than samples, whatever the tempo and rate claim.
            end = juce::jmin (end, first + (int64_t) last + 1);
            const double samplesPerQuarter = b.rate * 60.0 / b.bpm;
            for (auto i = first; i < end; ++i)
            {
                const double at = std::floor (((double) i / 24.0 - b.ppq) * samplesPerQuarter + kSampleEpsilon);
                out.addEvent (juce::MidiMessage::midiClock(), (int) juce::jlimit (0.0, (double) last, at));
            }
        }
    }
    else if (wasClock && (b.playing || b.stopped))
    {
        // The receiver halts when its clock is taken away; a stop in this very block counts too,
        // or that stop would never reach it.
        out.addEvent (juce::MidiMessage::midiStop(), 0);
    }

    wasClock = on;
}

// Audio thread.
void Outlet::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    audio.clear();
    out.clear();
    addClock();

    for (const auto meta : midi)
    {
        const auto* d = meta.data;
        if (meta.numBytes >= 3)
        {
            const int type = d[0] & 0xf0;
            const int channel = d[0] & 0x0f;
            const int note = d[1] & 0x7f;
            if (type == 0x90 && d[2] > 0)
                sounding[channel][note] = true;
            else if (type == 0x80 || type == 0x90)
                sounding[channel][note] = false;
        }
        out.addEvent (d, meta.numBytes, meta.samplePosition);
    }
    midi.clear();

    if (! out.isEmpty() && sink != nullptr)
        sink->send (out, rate, late.load (std::memory_order_relaxed));
}
} // namespace vesk::zanjara
