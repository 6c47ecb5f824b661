#pragma once

#include "engine/PortHub.h"
#include <juce_audio_devices/juce_audio_devices.h>
#include <functional>
#include <map>
#include <memory>

namespace vesk::zanjara
{
/** The computer's MIDI ports, as the engine sees them: names the devices, listens to the
    inputs it is asked for and opens outputs as sinks. Ports are known by device name only.

    Threads: everything but the input callback runs on the message thread. The callback hands
    each message on under a lock of its own, which listenTo takes too, so once listenTo has
    closed an input no message of it is being delivered or will be. Never call listenTo (or
    destroy the hub) while holding a lock that onMessage takes. */
class Devices : public PortHub,
                public juce::MidiInputCallback
{
public:
    /** An opened MIDI input. */
    class Input
    {
    public:
        virtual ~Input() = default;
        virtual void start() = 0;
        virtual void stop() = 0;
    };

    /** An opened MIDI output with its own sending thread. */
    class Output
    {
    public:
        virtual ~Output() = default;
        virtual void startBackgroundThread() = 0;
        virtual void stopBackgroundThread() = 0;
        /** Queues the buffer for the sending thread: each message at startMs plus its sample
            position × 1000 / sampleRate, on the high-resolution millisecond counter. */
        virtual void sendBlockOfMessages (const juce::MidiBuffer&, double startMs, double sampleRate) = 0;
    };

    /** How the hub reaches the devices: the computer's MIDI through JUCE, or a test's. */
    struct System
    {
        std::function<juce::Array<juce::MidiDeviceInfo>()> inputDevices;
        std::function<juce::Array<juce::MidiDeviceInfo>()> outputDevices;
        std::function<std::unique_ptr<Input> (const juce::String& identifier, juce::MidiInputCallback&)> openInput;
        std::function<std::unique_ptr<Output> (const juce::String& identifier)> openOutput;
        std::function<double()> nowMs;   // called on the audio thread: must not block
    };

    /** The computer's own MIDI devices. */
    static System computer();

    Devices();
    explicit Devices (System system);
    ~Devices() override;

    juce::StringArray inputs() const override;
    juce::StringArray outputs() const override;
    void listenTo (const juce::StringArray& inputNames) override;
    std::unique_ptr<Outlet::Sink> openOutput (const juce::String& outputName) override;

    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Input thread: hands one message of a named port to onMessage, while that port is listened to. */
    void deliver (const juce::String& port, const juce::MidiMessage& message);

    /** The inputs listened to, by device name; written under deliverLock, which the callback reads it under. */
    std::map<juce::String, std::unique_ptr<Input>> openInputs;

private:
    System system;
    juce::CriticalSection deliverLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Devices)
};
} // namespace vesk::zanjara
