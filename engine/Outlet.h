#pragma once

#include "Plumbing.h"
#include <atomic>
#include <memory>

namespace vesk::zanjara
{
class Clock;

/** A MIDI output port in the graph: sends what the gates deliver, plus MIDI clock and
    transport when CLOCK is on, and ends the notes it left sounding when it goes. */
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

    Outlet (const juce::String& portName, Clock& transport, std::unique_ptr<Sink> sink);
    ~Outlet() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int block) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return true; }

    std::atomic<bool> clock { false };   // send clock and transport messages
    std::atomic<double> late { 0.0 };    // milliseconds handed to the sink with each block
    const juce::String port;
    Clock* const transport;
    std::unique_ptr<Sink> sink;
    juce::MidiBuffer out;
    bool sounding[16][128] {};
    double rate = 44100.0;
    bool wasClock = false;

private:
    void addClock();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Outlet)
};
} // namespace vesk::zanjara
