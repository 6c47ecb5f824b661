#pragma once

#include "Plumbing.h"

namespace vesk::zanjara
{
class Clock;

/** A MIDI output port in the graph. */
class Outlet : public Plumbing
{
public:
    /** An opened MIDI output. send() runs on the audio thread and must not block. */
    class Sink
    {
    public:
        virtual ~Sink() = default;
        virtual void send (const juce::MidiBuffer& midi, double sampleRate, double delayMs) = 0;
    };
};
} // namespace vesk::zanjara
