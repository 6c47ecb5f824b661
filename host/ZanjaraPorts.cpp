#include "ZanjaraPorts.h"
#include "MidiSendQueue.h"
#include <cmath>

namespace vesk::zanjara
{
namespace
{
class ComputerInput : public Devices::Input
{
public:
    explicit ComputerInput (std::unique_ptr<juce::MidiInput> opened) : input (std::move (opened)) {}
    void start() override { input->start(); }
    void stop() override { input->stop(); }

private:
    std::unique_ptr<juce::MidiInput> input;
};

// JUCE's own background sending allocates and locks for every message it queues; the audio
// thread only copies into our ring, and our thread sends each message when it is due.
class ComputerOutput : public Devices::Output
{
public:
    explicit ComputerOutput (std::unique_ptr<juce::MidiOutput> opened)
        : output (std::move (opened)), queue ([this] (const juce::MidiMessage& m) { output->sendMessageNow (m); })
    {
    }
    void startBackgroundThread() override { queue.start(); }
    void stopBackgroundThread() override { queue.stop(); }
    void sendBlockOfMessages (const juce::MidiBuffer& midi, double startMs, double rate) override
    {
        queue.push (midi, startMs, rate);
    }

private:
    std::unique_ptr<juce::MidiOutput> output;
    MidiSendQueue queue;
};

/** An opened output: the audio thread only queues, the output's own thread sends. */
class PortSink : public Outlet::Sink
{
public:
    PortSink (std::unique_ptr<Devices::Output> opened, std::function<double()> clock)
        : output (std::move (opened)), now (std::move (clock))
    {
    }

    ~PortSink() override
    {
        output->stopBackgroundThread();
        output.reset();
    }

    // Audio thread.
    void send (const juce::MidiBuffer& midi, double sampleRate, double delayMs) override
    {
        // A bad delay or rate would stamp the messages with a time that never comes.
        const double delay = std::isfinite (delayMs) ? juce::jmax (0.0, delayMs) : 0.0;
        const double rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;
        output->sendBlockOfMessages (midi, now() + delay, rate);
    }

private:
    std::unique_ptr<Devices::Output> output;
    std::function<double()> now;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PortSink)
};

juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray names;
    for (const auto& device : devices)
        names.add (device.name);
    return names;
}
} // namespace

Devices::System Devices::computer()
{
    System s;
    s.inputDevices = [] { return juce::MidiInput::getAvailableDevices(); };
    s.outputDevices = [] { return juce::MidiOutput::getAvailableDevices(); };
    s.openInput = [] (const juce::String& identifier, juce::MidiInputCallback& callback) -> std::unique_ptr<Input>
    {
        if (auto opened = juce::MidiInput::openDevice (identifier, &callback))
            return std::make_unique<ComputerInput> (std::move (opened));
        return nullptr;
    };
    s.openOutput = [] (const juce::String& identifier) -> std::unique_ptr<Output>
    {
        if (auto opened = juce::MidiOutput::openDevice (identifier))
            return std::make_unique<ComputerOutput> (std::move (opened));
        return nullptr;
    };
    s.nowMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    return s;
}

Devices::Devices() : Devices (computer()) {}

Devices::Devices (System s) : system (std::move (s)) {}

Devices::~Devices()
{
    listenTo ({});
}

juce::StringArray Devices::inputs() const { return namesOf (system.inputDevices()); }

juce::StringArray Devices::outputs() const { return namesOf (system.outputDevices()); }

void Devices::listenTo (const juce::StringArray& names)
{
    for (auto it = openInputs.begin(); it != openInputs.end();)
    {
        if (names.contains (it->first))
        {
            ++it;
            continue;
        }
        it->second->stop();
        std::unique_ptr<Input> closing;
        {
            // Waits out a delivery in flight; later ones find the name gone.
            const juce::ScopedLock sl (deliverLock);
            closing = std::move (it->second);
            it = openInputs.erase (it);
        }
        // Deleted outside the lock: the framework's input thread may hold its own lock while it
        // waits for ours.
        closing.reset();
    }

    for (const auto& device : system.inputDevices())
    {
        if (! names.contains (device.name) || openInputs.count (device.name) != 0)
            continue;
        auto opened = system.openInput (device.identifier, *this);
        if (opened == nullptr)
            continue;   // tried again at the next listenTo
        auto* input = opened.get();
        {
            const juce::ScopedLock sl (deliverLock);
            openInputs.emplace (device.name, std::move (opened));
        }
        input->start();
    }
}

std::unique_ptr<Outlet::Sink> Devices::openOutput (const juce::String& name)
{
    for (const auto& device : system.outputDevices())
    {
        if (device.name != name)
            continue;
        if (auto opened = system.openOutput (device.identifier))
        {
            opened->startBackgroundThread();
            return std::make_unique<PortSink> (std::move (opened), system.nowMs);
        }
    }
    return nullptr;
}

void Devices::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    if (source != nullptr)
        deliver (source->getDeviceInfo().name, message);
}

// MIDI input thread.
void Devices::deliver (const juce::String& port, const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (deliverLock);
    if (openInputs.count (port) != 0 && onMessage)
        onMessage (port, message);
}
} // namespace vesk::zanjara
