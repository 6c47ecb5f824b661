// Counts heap allocations made on the audio path of a prepared, playing engine.
#include "engine/Engine.h"
#include "engine/RiverIn.h"
#include "support/TestDoubles.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <new>

// JUCE's containers allocate through malloc and realloc, so the C allocator is counted too
// (glibc's own entry points do the work).
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void __libc_free (void*);

namespace
{
// Each thread has its own flag, so only the thread that opened a CountScope is counted; work that
// other threads do meanwhile leaves the total alone. The constant initialiser matters too: malloc
// reads this flag, so it must need no set-up at run time.
thread_local bool counting = false;
// Relaxed order is enough for this total, since no other data is published through it.
std::atomic<long> allocations { 0 };

// Must not allocate itself, because it runs inside malloc and would call itself without end.
inline void note() noexcept
{
    if (counting)
        allocations.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

extern "C"
{
void* malloc (std::size_t size) { note(); return __libc_malloc (size); }
void* calloc (std::size_t n, std::size_t size) { note(); return __libc_calloc (n, size); }
void* realloc (void* p, std::size_t size) { note(); return __libc_realloc (p, size); }
void* memalign (std::size_t alignment, std::size_t size) { note(); return __libc_memalign (alignment, size); }
void* aligned_alloc (std::size_t alignment, std::size_t size) { note(); return __libc_memalign (alignment, size); }
// Failure is told by the return value, not by the pointer alone: a null block gives a nonzero
// result, anything else gives 0.
int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    note();
    *out = __libc_memalign (alignment, size);
    return *out != nullptr ? 0 : 12;
}
// Frees are passed on uncounted. Every wrapper above takes its block from glibc's own heap, so
// this one release fits them all.
void free (void* p) { __libc_free (p); }
}

// The operators go through the malloc above, so each new is counted once, there, and not a second
// time here. A size of 0 is raised to 1 because new must give a non-null pointer even for an empty
// object.
void* operator new (std::size_t size)
{
    if (void* p = malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
// The nothrow forms hand back malloc's null instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void operator delete (void* p) noexcept { free (p); }
void operator delete[] (void* p) noexcept { free (p); }
void operator delete (void* p, std::size_t) noexcept { free (p); }
void operator delete[] (void* p, std::size_t) noexcept { free (p); }

using namespace vesk::zanjara;
using NodeID = juce::AudioProcessorGraph::NodeID;

namespace
{
// Counts for as long as it lives, on the thread that made it. The destructor sets the flag to
// false rather than to its earlier value, so scopes must not be nested: the inner one would end
// the outer one's count.
struct CountScope
{
    CountScope() { counting = true; }
    ~CountScope() { counting = false; }
};
} // namespace

// Guards the other tests: if the replaced allocators were not linked in, the total would stay at 0
// and every "allocates nothing" check would pass without proving anything.
TEST (AudioPath, TheCounterSeesAllocations)
{
    allocations = 0;
    {
        const CountScope scope;
        juce::MidiBuffer grows;
        // The buffer starts empty with no storage, so its first event has to allocate.
        grows.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
    }
    EXPECT_GT (allocations.load(), 0);
}

// Nodes, connections and warm-up all happen outside the count; only processBlock runs inside it.
// The count is taken twice, first in the settled state and then across a change of the graph.
TEST (AudioPath, ProcessBlockAllocatesNothing)
{
    vesk::test::TestMaker maker;
    vesk::test::TestPortHub hub ({ "KEYS" }, {});
    hub.listening = { "KEYS" };
    Engine engine (maker, hub);
    engine.prepareFor (48000.0);

    // A small rig by hand: KEYS -> instrument -> effect -> master -> out, with the clock running.
    juce::String error;
    auto synth = engine.graph.addNode (maker.make (maker.list[0], 48000.0, 512, error));
    auto gain = engine.graph.addNode (maker.make (maker.list[2], 48000.0, 512, error));
    auto river = engine.graph.addNode (std::make_unique<RiverIn> ("KEYS"));
    auto all = engine.graph.addNode (std::make_unique<RiverIn> ("all"));
    // A node that could not be made stops the test here, before the lines below dereference it.
    ASSERT_TRUE (synth && gain && river && all);
    using Conn = juce::AudioProcessorGraph::Connection;
    const auto midiChannel = juce::AudioProcessorGraph::midiChannelIndex;
    // Only the KEYS node is wired to the instrument. The "all" node gets no connection and is
    // merely registered by name below.
    engine.graph.addConnection (Conn { { river->nodeID, midiChannel }, { synth->nodeID, midiChannel } });
    for (int c = 0; c < 2; ++c)
    {
        engine.graph.addConnection (Conn { { synth->nodeID, c }, { gain->nodeID, c } });
        engine.graph.addConnection (Conn { { gain->nodeID, c }, { engine.masterNode, c } });
        engine.graph.addConnection (Conn { { engine.masterNode, c }, { engine.outputNode, c } });
    }
    engine.graph.rebuild();
    {
        // The map holds plain pointers to processors that the graph's nodes own, and it is changed
        // under midiLock, here and at the end of the test.
        const juce::ScopedLock sl (engine.midiLock);
        engine.riverInByPort["KEYS"] = dynamic_cast<RiverIn*> (river->getProcessor());
        engine.riverInByPort["all"] = dynamic_cast<RiverIn*> (all->getProcessor());
    }
    engine.clock.playRequest = 1;

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Reserved up front, outside the count, so that small amounts of MIDI need no growth later.
    midi.ensureSize (1024);
    auto play = [&] (int blocks, bool count)
    {
        for (int b = 0; b < blocks; ++b)
        {
            // MIDI arrives on another thread in the program; here it is queued outside the count.
            hub.inject ("KEYS", juce::MidiMessage::noteOn (1, 48 + b % 24, (juce::uint8) 100));
            // Releases the note begun twelve blocks earlier: block 0 starts 48, and block 12
            // starts 60 and ends 48. About twelve notes therefore sound at once, all between 48
            // and 71.
            hub.inject ("KEYS", juce::MidiMessage::noteOff (1, 48 + (b + 12) % 24));
            // The remainder keeps the controller value within MIDI's 0 to 127.
            hub.inject ("KEYS", juce::MidiMessage::controllerEvent (1, 74, b % 128));
            buffer.clear();
            if (count)
            {
                // The scope wraps the call alone, so the injected messages and the cleared buffer
                // stay out of the total.
                const CountScope scope;
                engine.processBlock (buffer, midi);
            }
            else
            {
                engine.processBlock (buffer, midi);
            }
        }
    };

    play (50, false);   // warm-up: buffers reach their working size
    allocations = 0;
    // 2000 blocks of 512 samples are 1,024,000 samples, a little over 21 seconds at 48 kHz.
    play (2000, true);
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_GT (buffer.getMagnitude (0, 512), 0.0f);   // it really played

    // A new sequence taken over on the audio path, with a latency to line up (a second road from
    // the instrument to the master) and blocks longer than prepared, which play in chunks.
    gain->getProcessor()->setLatencySamples (32);
    for (int c = 0; c < 2; ++c)
        engine.graph.addConnection (Conn { { synth->nodeID, c }, { engine.masterNode, c } });
    engine.graph.rebuild();
    // The lambda holds the buffer by reference, so the next run plays the longer blocks. 1300 is
    // no multiple of 512 (two of them leave 276), which brings in an uneven remainder.
    buffer.setSize (2, 1300);
    allocations = 0;
    // No warm-up this time: the first block after the rebuild is counted as well, as that is where
    // the new sequence is taken over.
    play (500, true);
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_GT (buffer.getMagnitude (0, 1300), 0.0f);

    // Empties the map while its pointers are still valid. The lock is declared after the engine,
    // so it is released before the engine is destroyed.
    const juce::ScopedLock sl (engine.midiLock);
    engine.riverInByPort.clear();
}

#include "host/MidiSendQueue.h"

TEST (AudioPath, QueuingMidiForAPortAllocatesNothing)
{
    // The callback does nothing, so it adds no allocations of its own.
    vesk::zanjara::MidiSendQueue queue ([] (const juce::MidiMessage&) {});
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    for (int i = 0; i < 16; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + i, (juce::uint8) 90), i * 16);
    allocations = 0;
    {
        // There is no warm-up push, so the first of the 100 is held to the same rule: 1600 events
        // queued without one allocation on this thread.
        const CountScope scope;
        for (int block = 0; block < 100; ++block)
            queue.push (midi, 0.0, 48000.0);
    }
    EXPECT_EQ (allocations.load(), 0);
}

#include "support/TempFolder.h"

// A rig built through the engine's own operations and graph sync, playing while a take records
// and the mix moves: the whole audio road, take taps included.
TEST (AudioPath, ARigPlayingWhileATakeRecordsAllocatesNothing)
{
    const auto home = vesk::test::uniqueTempFolder ("vesk-alloc-home");
    // Copied into a String before setenv runs, since the pointer from getenv may not outlive a
    // change to the variable.
    const juce::String oldHome = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    {
        // The inner block destroys the engine while HOME still names the temporary folder; only
        // then is HOME put back and the folder deleted.
        vesk::test::TestMaker maker;
        vesk::test::TestPortHub hub ({ "KEYS" }, { "SYNTH" });
        Engine engine (maker, hub);
        engine.prepareFor (48000.0);

        const auto bell = engine.addField (maker.list[0]);
        const auto gain = engine.addField (maker.list[2]);
        const auto keeper = engine.addField (maker.list[3]);
        const auto shifter = engine.addField (maker.list[4]);
        engine.addGate (rig::kMidi, "midiin:KEYS", "field:" + shifter);
        engine.addGate (rig::kMidi, "field:" + shifter, "field:" + bell);
        engine.addGate (rig::kAudio, "field:" + bell, "field:" + gain);
        engine.addGate (rig::kAudio, "field:" + gain, "field:" + keeper + ":side");
        engine.addGate (rig::kAudio, "field:" + keeper, rig::kMain);
        engine.addGate (rig::kAudio, "field:" + keeper, "field:" + gain);   // back uphill: a loop gate
        engine.prepareFor (48000.0);                                       // the graph, built at once
        ASSERT_NE (engine.fieldNode (bell), nullptr);
        // These failures don't stop the test, so every reason is printed, not just the first.
        for (const auto& [uid, reason] : engine.gateReasons)
            ADD_FAILURE() << reason;
        // Makes sure that the gate from keeper back to gain really became a loop; otherwise the
        // count would say nothing about feedback.
        bool looped = false;
        for (const auto& [uid, entry] : engine.gateNodes)
            looped = looped || entry.kind == "loop";
        ASSERT_TRUE (looped);

        engine.clock.playRequest = 1;
        engine.armTake (engine.takeFolder (juce::Time::getCurrentTime()));

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        auto play = [&] (int blocks, bool count)
        {
            for (int b = 0; b < blocks; ++b)
            {
                hub.inject ("KEYS", juce::MidiMessage::noteOn (1, 48 + b % 24, (juce::uint8) 100));
                hub.inject ("KEYS", juce::MidiMessage::noteOff (1, 48 + (b + 12) % 24));
                // Moves the pan within -1 to 1 before each block, outside the count. The last
                // argument is true only for the first block of each run.
                engine.setFieldPan (bell, (float) std::sin (b * 0.1), b == 0);
                buffer.clear();
                if (! count)
                {
                    engine.processBlock (buffer, midi);
                    continue;
                }
                // Lives until the end of this pass of the loop, so counting is off again before
                // the next pass injects its notes.
                const CountScope scope;
                engine.processBlock (buffer, midi);
            }
        };

        play (20, false);
        // The count must start with the take already running, or the recording work would be
        // missing from it. The 20 warm-up blocks last about 0.21 seconds.
        ASSERT_EQ (engine.takeState.load(), 2);   // recording from the first bar line
        allocations = 0;
        play (1000, true);
        EXPECT_EQ (allocations.load(), 0);
        EXPECT_GT (buffer.getMagnitude (0, 512), 0.0f);
        engine.cancelTake();
    }
    ::setenv ("HOME", oldHome.toRawUTF8(), 1);
    home.deleteRecursively();
}
