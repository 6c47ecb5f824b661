/*
 * Tests how Devices opens, listens to and sends through MIDI ports, against a fake computer that
 * writes down what is done to it. The hub gets its device lists, its opening functions and its
 * clock from FakeMidi::system, so a test changes the fake, calls the hub and compares the log
 * taken since the last look. Open inputs are kept by name in openInputs, and messages are put in
 * by calling the hub directly. Outputs come back as sinks whose sends the fake records. The last
 * test uses the computer's real devices instead.
 */
#include "host/ZanjaraPorts.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using vesk::zanjara::Devices;

namespace
{
/** The computer's MIDI as a test arranges it: devices that can be plugged, unplugged or refuse
    to open, and a log of what the hub did to each. */
struct FakeMidi
{
    // Edited by a test to plug or unplug; the hub gets a copy of the list as it stands at each
    // call.
    juce::Array<juce::MidiDeviceInfo> ins, outs;
    juce::StringArray refusing;   // identifiers that do not open
    juce::StringArray log;        // "open a1", "start a1", "stop a1", "close a1", ...
    struct Scheduled
    {
        juce::String output;
        double startMs = 0, rate = 0;
        std::vector<double> times;   // each message's time, as the sending thread would send it
    };
    std::vector<Scheduled> scheduled;
    double now = 1000.0;

    // Logs its opening in the constructor and its closing in the destructor, so the log also shows
    // when the hub lets go of a device.
    struct Input : Devices::Input
    {
        Input (FakeMidi& m, juce::String i) : midi (m), id (std::move (i)) { midi.log.add ("open " + id); }
        ~Input() override { midi.log.add ("close " + id); }
        void start() override { midi.log.add ("start " + id); }
        void stop() override { midi.log.add ("stop " + id); }
        FakeMidi& midi;
        juce::String id;
    };

    struct Output : Devices::Output
    {
        Output (FakeMidi& m, juce::String i) : midi (m), id (std::move (i)) { midi.log.add ("open " + id); }
        ~Output() override { midi.log.add ("close " + id); }
        void startBackgroundThread() override { midi.log.add ("thread " + id); }
        void stopBackgroundThread() override { midi.log.add ("unthread " + id); }
        void sendBlockOfMessages (const juce::MidiBuffer& buffer, double startMs, double rate) override
        {
            Scheduled s { id, startMs, rate, {} };
            // Sample 480 at 48000 falls 480 * 1000 / 48000 = 10 ms after startMs.
            for (const auto meta : buffer)
                s.times.push_back (startMs + meta.samplePosition * 1000.0 / rate);
            midi.scheduled.push_back (s);
        }
        FakeMidi& midi;
        juce::String id;
    };

    // The functions hold this, so the fake must stay where it is and outlive a hub built from it.
    Devices::System system()
    {
        Devices::System s;
        s.inputDevices = [this] { return ins; };
        s.outputDevices = [this] { return outs; };
        // The callback is ignored, as the tests put messages into the hub themselves. A refusal
        // returns before anything is built, so it leaves no line in the log.
        s.openInput = [this] (const juce::String& id, juce::MidiInputCallback&) -> std::unique_ptr<Devices::Input>
        {
            if (refusing.contains (id))
                return nullptr;
            return std::make_unique<Input> (*this, id);
        };
        s.openOutput = [this] (const juce::String& id) -> std::unique_ptr<Devices::Output>
        {
            if (refusing.contains (id))
                return nullptr;
            return std::make_unique<Output> (*this, id);
        };
        s.nowMs = [this] { return now; };
        return s;
    }

    /** The log since the last call. */
    juce::StringArray take()
    {
        auto taken = log;
        log.clear();
        return taken;
    }
};

juce::StringArray list (std::initializer_list<const char*> items)
{
    juce::StringArray a;
    for (auto* s : items)
        a.add (s);
    return a;
}

class PortHubFixture : public ::testing::Test
{
protected:
    PortHubFixture()
    {
        using Info = juce::MidiDeviceInfo;
        // Two devices share a name and differ in identifier, so the log tells which of them was
        // opened. PADS has to stay at index 1, where a later test removes it.
        midi.ins.addArray ({ Info ("KEYS", "k1"), Info ("PADS", "p1"), Info ("KEYS", "k2") });
        midi.outs.addArray ({ Info ("SYNTH", "s1"), Info ("DRUMS", "d1"), Info ("SYNTH", "s2") });
        hub = std::make_unique<Devices> (midi.system());
    }

    juce::StringArray open() const
    {
        juce::StringArray names;
        for (const auto& [name, input] : hub->openInputs)
            names.add (name);
        return names;
    }

    // Declared before hub, so it is destroyed after it: a closing hub still writes to this log.
    FakeMidi midi;
    std::unique_ptr<Devices> hub;
};
} // namespace

TEST_F (PortHubFixture, NamesEveryDeviceInTheSystemsOrder)
{
    EXPECT_EQ (hub->inputs(), list ({ "KEYS", "PADS", "KEYS" }));
    EXPECT_EQ (hub->outputs(), list ({ "SYNTH", "DRUMS", "SYNTH" }));
}

TEST_F (PortHubFixture, ListensToTheNamedInputsOncePerName)
{
    hub->listenTo (list ({ "KEYS", "NOWHERE", "pads" }));   // exact names only
    EXPECT_EQ (midi.take(), list ({ "open k1", "start k1" }));
    EXPECT_EQ (open(), list ({ "KEYS" }));

    hub->listenTo (list ({ "KEYS", "NOWHERE", "pads" }));
    EXPECT_TRUE (midi.take().isEmpty());

    // KEYS is still named and stays open without a break; PADS alone is new.
    hub->listenTo (list ({ "PADS", "KEYS" }));
    EXPECT_EQ (midi.take(), list ({ "open p1", "start p1" }));

    // An empty list closes what is open, each input being stopped before it is destroyed.
    hub->listenTo ({});
    EXPECT_EQ (midi.take(), list ({ "stop k1", "close k1", "stop p1", "close p1" }));
    EXPECT_TRUE (hub->openInputs.empty());
}

TEST_F (PortHubFixture, ADeviceThatRefusesIsSkippedAndTriedAgain)
{
    midi.refusing.add ("k1");
    hub->listenTo (list ({ "KEYS" }));
    EXPECT_EQ (midi.take(), list ({ "open k2", "start k2" }));   // the second of the name

    // k1 still refuses, so once k2 does too no device of the name is left to open.
    hub->listenTo ({});
    midi.take();
    midi.refusing.add ("k2");
    hub->listenTo (list ({ "KEYS" }));
    EXPECT_TRUE (hub->openInputs.empty());

    // A failure is not remembered: the next call tries the devices from the first again.
    midi.refusing.clear();
    hub->listenTo (list ({ "KEYS" }));
    EXPECT_EQ (midi.take(), list ({ "open k1", "start k1" }));
}

TEST_F (PortHubFixture, AnUnpluggedInputStaysOpenWhileNamed)
{
    hub->listenTo (list ({ "PADS" }));
    midi.take();
    midi.ins.remove (1);   // PADS unplugged

    // The name is still asked for, so the open input is kept although the device list no longer
    // has it.
    hub->listenTo (list ({ "PADS" }));
    EXPECT_TRUE (midi.take().isEmpty());
    EXPECT_EQ (open(), list ({ "PADS" }));

    hub->listenTo ({});
    EXPECT_EQ (midi.take(), list ({ "stop p1", "close p1" }));

    // It returns under another identifier, and the name is enough to find it.
    midi.ins.add (juce::MidiDeviceInfo ("PADS", "p9"));   // plugged back in
    hub->listenTo (list ({ "PADS" }));
    EXPECT_EQ (midi.take(), list ({ "open p9", "start p9" }));
}

TEST_F (PortHubFixture, GoingAwayClosesEveryInput)
{
    hub->listenTo (list ({ "KEYS", "PADS" }));
    midi.take();
    hub.reset();
    EXPECT_EQ (midi.take(), list ({ "stop k1", "close k1", "stop p1", "close p1" }));
}

TEST_F (PortHubFixture, DeliversMessagesOfListenedInputsWithTheirName)
{
    std::vector<std::pair<juce::String, int>> got;
    hub->onMessage = [&] (const juce::String& port, const juce::MidiMessage& m) { got.push_back ({ port, m.getNoteNumber() }); };

    hub->deliver ("KEYS", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));   // not listened to yet
    hub->listenTo (list ({ "KEYS" }));
    hub->deliver ("KEYS", juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100));
    hub->deliver ("PADS", juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100));
    hub->handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 63, (juce::uint8) 100));
    hub->listenTo ({});
    hub->deliver ("KEYS", juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100));

    // Five messages go in and note 61 alone comes out: the others came before listening, after it,
    // from a port not listened to or without a source device.
    const std::vector<std::pair<juce::String, int>> expected { { "KEYS", 61 } };
    EXPECT_EQ (got, expected);

    hub->listenTo (list ({ "KEYS" }));
    hub->onMessage = nullptr;
    hub->deliver ("KEYS", juce::MidiMessage::noteOn (1, 65, (juce::uint8) 100));   // dropped, no call
    EXPECT_EQ (got.size(), 1u);
}

TEST_F (PortHubFixture, NoMessageIsDeliveredOnceListeningStops)
{
    // An input thread that keeps delivering while the message thread closes the inputs and then
    // clears the callback, as the engine does when it goes.
    std::atomic<bool> closed { false }, running { true };
    // late counts callbacks that see closed set, as could happen if listenTo returned in the
    // middle of a callback.
    std::atomic<int> calls { 0 }, late { 0 };
    hub->onMessage = [&] (const juce::String&, const juce::MidiMessage&)
    {
        ++calls;
        if (closed.load())
            ++late;
    };
    hub->listenTo (list ({ "KEYS" }));
    std::thread input ([&]
    {
        const auto m = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
        while (running.load())
            hub->deliver ("KEYS", m);
    });
    // Makes sure the input thread is well under way, so that closing meets messages in flight.
    while (calls.load() < 1000)
        std::this_thread::yield();

    hub->listenTo ({});
    closed = true;
    std::this_thread::sleep_for (std::chrono::milliseconds (5));   // the input thread goes on meanwhile
    // deliver is still being called here, so a port no longer listened to must not reach the
    // callback while it is replaced.
    hub->onMessage = nullptr;
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    running = false;
    // The thread uses the hub and these locals by reference and has to end before they do.
    input.join();
    EXPECT_EQ (late.load(), 0);
}

TEST_F (PortHubFixture, OpensEachOutputAnewAndClosesItWithItsSink)
{
    // A name that is unknown or differs in case gives null, and no device is opened.
    EXPECT_EQ (hub->openOutput ("NOWHERE"), nullptr);
    EXPECT_EQ (hub->openOutput ("synth"), nullptr);
    EXPECT_TRUE (midi.take().isEmpty());

    // With s1 refusing, the second SYNTH is taken. Both calls open s2 anew, so each sink has a
    // device and a thread of its own.
    midi.refusing.add ("s1");
    auto a = hub->openOutput ("SYNTH");
    auto b = hub->openOutput ("SYNTH");
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    EXPECT_NE (a.get(), b.get());
    EXPECT_EQ (midi.take(), list ({ "open s2", "thread s2", "open s2", "thread s2" }));

    // The background thread is stopped before its output is destroyed, and b keeps its own device
    // open.
    a.reset();
    EXPECT_EQ (midi.take(), list ({ "unthread s2", "close s2" }));

    midi.refusing.add ("s2");
    EXPECT_EQ (hub->openOutput ("SYNTH"), nullptr);
}

TEST_F (PortHubFixture, SendSchedulesEachMessageAfterTheDelay)
{
    auto sink = hub->openOutput ("DRUMS");
    ASSERT_NE (sink, nullptr);
    // Set after the sink was opened, to show that the start comes from the clock at the moment of
    // sending: 5000 + 10 = 5010.
    midi.now = 5000.0;
    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100), 0);
    block.addEvent (juce::MidiMessage::noteOn (10, 38, (juce::uint8) 100), 480);
    sink->send (block, 48000.0, 10.0);

    ASSERT_EQ (midi.scheduled.size(), 1u);
    const auto& s = midi.scheduled[0];
    EXPECT_EQ (s.output, "d1");
    EXPECT_DOUBLE_EQ (s.startMs, 5010.0);
    EXPECT_DOUBLE_EQ (s.rate, 48000.0);
    ASSERT_EQ (s.times.size(), 2u);
    EXPECT_DOUBLE_EQ (s.times[0], 5010.0);
    EXPECT_DOUBLE_EQ (s.times[1], 5020.0);   // 20 ms after the call
}

TEST_F (PortHubFixture, SendNeverStampsATimeThatCannotCome)
{
    struct Case
    {
        double rate, delay, startMs, usedRate;
    };
    // The clock stands at 1000. A negative, NaN or infinite delay counts as 0, so the start stays
    // 1000; a rate of 0 or below becomes 44100, while its delay of 3 still applies.
    const Case cases[] {
        { 44100.0, 0.0, 1000.0, 44100.0 },
        { 48000.0, -5.0, 1000.0, 48000.0 },
        { 48000.0, std::numeric_limits<double>::quiet_NaN(), 1000.0, 48000.0 },
        { 48000.0, std::numeric_limits<double>::infinity(), 1000.0, 48000.0 },
        { 0.0, 3.0, 1003.0, 44100.0 },
        { -1.0, 3.0, 1003.0, 44100.0 },
    };
    auto sink = hub->openOutput ("DRUMS");
    juce::MidiBuffer block;
    // Sample 10 makes the rate matter: at 44100 it falls about 0.23 ms after the start, while
    // dividing by a rate of 0 would give no finite time.
    block.addEvent (juce::MidiMessage::midiClock(), 10);
    for (const auto& c : cases)
    {
        midi.scheduled.clear();
        sink->send (block, c.rate, c.delay);
        ASSERT_EQ (midi.scheduled.size(), 1u);
        EXPECT_DOUBLE_EQ (midi.scheduled[0].startMs, c.startMs) << c.rate << " " << c.delay;
        EXPECT_DOUBLE_EQ (midi.scheduled[0].rate, c.usedRate) << c.rate << " " << c.delay;
    }
}

TEST (PortHub, TheComputersOwnMidiWorksWithoutDevices)
{
    // These machines have no MIDI devices: the hub must still name, listen and refuse cleanly.
    Devices hub;
    hub.listenTo (hub.inputs());
    hub.listenTo (list ({ "NOTHING HERE" }));
    // Each sink is dropped at once, so its output closes before the next one opens.
    for (const auto& name : hub.outputs())
        hub.openOutput (name);
    EXPECT_EQ (hub.openOutput ("NOTHING HERE"), nullptr);
    hub.listenTo ({});
    EXPECT_TRUE (hub.openInputs.empty());
}
