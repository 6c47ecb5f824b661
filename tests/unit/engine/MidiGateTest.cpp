/*
 * Feeds raw MIDI bytes through a gate that filters, transposes, doubles and re-channels notes, and
 * compares what comes out as text. Each block goes through one helper that returns strings, so
 * position, order and bytes are checked together. The table cases get a fresh gate per row, while
 * the fixture tests send several blocks through one gate, because the notes it remembers as held
 * between blocks decide what they expect. Shape fields are plain members and are changed directly
 * between blocks. The remaining tests run the gate inside a JUCE graph and fill its fields from a
 * ValueTree.
 */
#include "engine/MidiGate.h"
#include "engine/RigNames.h"
#include <gtest/gtest.h>
#include <functional>

using vesk::zanjara::MidiGate;
namespace rig = vesk::zanjara::rig;

namespace
{
// An input event: its sample position in the block and its raw bytes, status first. The bytes are
// ints so that tables can mix hex and decimal without casts; run narrows them to 8 bits.
struct In
{
    int pos;
    std::vector<int> bytes;
};

// One event as "position:hex bytes", e.g. "10:90 3C 64".
std::string show (const juce::MidiMessageMetadata& m)
{
    juce::String s;
    // Group size 0 leaves out the spaces toHexString would put between bytes, so the bytes 90 3C
    // 64 at sample 10 give "10:903C64", the form the expectations use.
    s << m.samplePosition << ":" << juce::String::toHexString (m.data, m.numBytes, 0).toUpperCase();
    return s.toStdString();
}

// Runs one block and returns what the gate left in the buffer, which is input and output at once.
// Held notes live in the gate, so a further call with the same gate carries on from the block
// before.
std::vector<std::string> run (MidiGate& gate, const std::vector<In>& events, int samples = 64)
{
    juce::MidiBuffer midi;
    for (const auto& e : events)
    {
        // MidiBuffer copies the bytes, so this temporary may end with the loop turn. A cut-off
        // message such as { 0x90, 60 } is stored with its two bytes, which the last table row
        // depends on.
        std::vector<juce::uint8> raw (e.bytes.begin(), e.bytes.end());
        midi.addEvent (raw.data(), (int) raw.size(), e.pos);
    }
    // No audio channels: the buffer only carries the block length.
    juce::AudioBuffer<float> audio (0, samples);
    gate.processBlock (audio, midi);

    std::vector<std::string> out;
    // MidiBuffer iterates by sample position and keeps insertion order within one position, so the
    // result also fixes the order of simultaneous notes.
    for (const auto m : midi)
        out.push_back (show (m));
    return out;
}

// One prepared gate for a whole test, with 64-sample blocks to match the default of run. Meant for
// results that depend on notes held from an earlier block.
struct MidiGateHeld : ::testing::Test
{
    MidiGateHeld() { gate.prepareToPlay (48000.0, 64); }
    MidiGate gate;
};

using Strings = std::vector<std::string>;

// A table row: shape changes the fields of a prepared gate, then input is sent as a single block
// and must come out as expected.
struct ShapeCase
{
    const char* name;
    std::function<void (MidiGate&)> shape;
    std::vector<In> input;
    Strings expected;
};
} // namespace

// How to read the rows: the low digit of a status is the channel less one, so channel 3 shows as
// 92 and output channel 10 as 99. Note 60 is 3C and velocity 100 is 64 in hex. Every release
// leaves as 8x with velocity 0, whatever came in.
TEST (MidiGate, ShapesIncomingEvents)
{
    // Range checks apply to each resulting note, not to the key. With transpose 12, key 120 gives
    // 132, which is dropped, but its lower octave is 120 (78 hex) and plays. In the zone row, 60
    // and 72 pass and become 72 (48) and 84 (54), while 59 and 73 are refused before any shift.
    // Velocity limits include both ends. The largest int plus 127 does not fit an int, so that row
    // also guards the transpose sum against overflow.
    const std::vector<ShapeCase> cases {
        { "default passes; a note-off leaves as 0x80 velocity 0, only for a note that started",
          [] (MidiGate&) {},
          { { 0, { 0x90, 60, 100 } }, { 3, { 0xb0, 7, 100 } }, { 5, { 0xe0, 0, 64 } }, { 10, { 0x80, 60, 40 } },
            { 11, { 0x81, 62, 0 } }, { 12, { 0x92, 64, 1 } }, { 13, { 0x92, 64, 0 } }, { 14, { 0xf8 } } },
          { "0:903C64", "3:B00764", "5:E00040", "10:803C00", "12:924001", "13:824000", "14:F8" } },
        { "channel 3: only channel 3 and system messages pass",
          [] (MidiGate& g) { g.channel = 3; },
          { { 0, { 0x92, 60, 100 } }, { 1, { 0x93, 61, 100 } }, { 2, { 0xb3, 1, 5 } }, { 3, { 0xf8 } },
            { 4, { 0xf0, 0x7e, 0x01, 0xf7 } }, { 5, { 0x83, 61, 0 } }, { 6, { 0x82, 60, 0 } } },
          { "0:923C64", "3:F8", "4:F07E01F7", "6:823C00" } },
        { "channelOut 10 moves notes and controllers, not system messages",
          [] (MidiGate& g) { g.channelOut = 10; },
          { { 0, { 0x90, 60, 100 } }, { 1, { 0xb1, 7, 9 } }, { 2, { 0xc4, 3 } }, { 3, { 0xfa } },
            { 4, { 0x80, 60, 0 } } },
          { "0:993C64", "1:B90709", "2:C903", "3:FA", "4:893C00" } },
        { "transpose 12 with note 120: not sent",
          [] (MidiGate& g) { g.transpose = 12; },
          { { 0, { 0x90, 120, 100 } }, { 8, { 0x80, 120, 0 } } },
          {} },
        { "transpose 12 with octDown: the octave below of an out-of-range note still plays",
          [] (MidiGate& g) { g.transpose = 12; g.octDown = true; },
          { { 0, { 0x90, 120, 100 } }, { 8, { 0x80, 120, 0 } } },
          { "0:907864", "8:807800" } },
        { "transpose -12 with octUp at note 5: only the octave above",
          [] (MidiGate& g) { g.transpose = -12; g.octUp = true; },
          { { 0, { 0x90, 5, 100 } }, { 8, { 0x80, 5, 0 } } },
          { "0:900564", "8:800500" } },
        { "both octaves: transposed, below, above, in that order, and ended in that order",
          [] (MidiGate& g) { g.octDown = true; g.octUp = true; },
          { { 0, { 0x90, 60, 100 } }, { 8, { 0x80, 60, 0 } } },
          { "0:903C64", "0:903064", "0:904864", "8:803C00", "8:803000", "8:804800" } },
        { "octave down of note 5 and up of note 120 fall off the ends",
          [] (MidiGate& g) { g.octDown = true; g.octUp = true; },
          { { 0, { 0x90, 5, 100 } }, { 1, { 0x90, 120, 100 } }, { 8, { 0x80, 5, 0 } }, { 9, { 0x80, 120, 0 } } },
          { "0:900564", "0:901164", "1:907864", "1:906C64", "8:800500", "8:801100", "9:807800", "9:806C00" } },
        { "zone 60..72 is tested before transposing",
          [] (MidiGate& g) { g.lowest = 60; g.highest = 72; g.transpose = 12; },
          { { 0, { 0x90, 59, 100 } }, { 1, { 0x90, 60, 100 } }, { 2, { 0x90, 72, 100 } }, { 3, { 0x90, 73, 100 } },
            { 4, { 0x80, 59, 0 } }, { 5, { 0x80, 60, 0 } } },
          { "1:904864", "2:905464", "5:804800" } },
        { "velocity layer 64..100",
          [] (MidiGate& g) { g.velLow = 64; g.velHigh = 100; },
          { { 0, { 0x90, 60, 63 } }, { 1, { 0x90, 61, 64 } }, { 2, { 0x90, 62, 100 } }, { 3, { 0x90, 63, 101 } } },
          { "1:903D40", "2:903E64" } },
        { "velFixed 100 replaces the velocity after the layer test",
          [] (MidiGate& g) { g.velFixed = 100; g.velLow = 64; },
          { { 0, { 0x90, 60, 50 } }, { 1, { 0x90, 61, 70 } }, { 2, { 0x90, 62, 127 } } },
          { "1:903D64", "2:903E64" } },
        { "a fixed velocity and output channel held out of range by a rig stay within MIDI",
          [] (MidiGate& g) { g.velFixed = 300; g.channelOut = 20; },
          { { 0, { 0x90, 60, 50 } }, { 1, { 0xb0, 1, 2 } }, { 2, { 0x80, 60, 0 } } },
          { "0:9F3C7F", "1:BF0102", "2:8F3C00" } },
        { "a transpose held far out of range sends nothing, octaves included",
          [] (MidiGate& g) { g.transpose = std::numeric_limits<int>::max(); g.octDown = true; g.octUp = true; },
          { { 0, { 0x90, 127, 50 } }, { 1, { 0x80, 127, 0 } } },
          {} },
        { "CLOSED: nothing new passes, system messages included",
          [] (MidiGate& g) { g.on = false; },
          { { 0, { 0x90, 60, 100 } }, { 1, { 0xb0, 7, 100 } }, { 2, { 0xf8 } }, { 3, { 0x80, 60, 0 } } },
          {} },
        { "cut-off note messages are dropped",
          [] (MidiGate&) {},
          { { 0, { 0x90, 60 } }, { 1, { 0x80 } }, { 2, { 0xb0, 1, 2 } } },
          { "2:B00102" } },
    };

    for (const auto& c : cases)
    {
        // All rows share one EXPECT line, so the trace is what tells which row failed.
        SCOPED_TRACE (c.name);
        // A new gate per row, so that a note left held by one case cannot add a note-off to the
        // next.
        MidiGate gate;
        gate.prepareToPlay (48000.0, 64);
        c.shape (gate);
        EXPECT_EQ (run (gate, c.input), c.expected);
    }
}

// A held note remembers the notes and channel it was sent with. Key 60 with transpose 7 leaves as
// 67 (43 hex) and, an octave up, 79 (4F) on channel 5, status 94. The release must end exactly
// those two, although by then every one of these settings has changed.
TEST_F (MidiGateHeld, NoteOffEndsWhatItsNoteOnStartedAfterTheShapeChanged)
{
    gate.transpose = 7;
    gate.channelOut = 5;
    gate.octUp = true;
    EXPECT_EQ (run (gate, { { 0, { 0x90, 60, 100 } } }), (Strings { "0:944364", "0:944F64" }));

    gate.transpose = 0;
    gate.channelOut = 0;
    gate.octUp = false;
    gate.octDown = true;
    gate.lowest = 100;   // the note-off is not subject to the zone
    gate.channel = 2;    // ...but it is to the channel filter
    // The filtered release must leave the note held; if it cleared the entry, the same release two
    // lines on would have nothing to end.
    EXPECT_EQ (run (gate, { { 3, { 0x90, 60, 0 } } }), Strings {});
    gate.channel = 0;
    EXPECT_EQ (run (gate, { { 3, { 0x90, 60, 0 } } }), (Strings { "3:844300", "3:844F00" }));
    // A release uses up the entry, so another one for the same key sends nothing.
    EXPECT_EQ (run (gate, { { 4, { 0x80, 60, 0 } } }), Strings {});
}

// Held notes are kept by incoming channel and key. Both presses leave as note 60 on channel 1, yet
// each waits for the release from its own input channel.
TEST_F (MidiGateHeld, SameNoteOnTwoChannelsIsHeldApart)
{
    gate.channelOut = 1;
    EXPECT_EQ (run (gate, { { 0, { 0x90, 60, 100 } }, { 1, { 0x91, 60, 90 } } }),
               (Strings { "0:903C64", "1:903C5A" }));
    EXPECT_EQ (run (gate, { { 2, { 0x81, 60, 0 } } }), (Strings { "2:803C00" }));
    // Channel 2 has nothing held any more; the press on channel 1 is untouched and still ends
    // below.
    EXPECT_EQ (run (gate, { { 2, { 0x81, 60, 0 } } }), Strings {});
    EXPECT_EQ (run (gate, { { 5, { 0x80, 60, 0 } } }), (Strings { "5:803C00" }));
}

// A second press without a release must not lose track of the first: what it started, 60 + 12 = 72
// (48 hex), is ended at the sample of the new press.
TEST_F (MidiGateHeld, SecondNoteOnOfAHeldNoteFirstEndsWhatTheFirstStarted)
{
    gate.transpose = 12;
    EXPECT_EQ (run (gate, { { 0, { 0x90, 60, 100 } } }), (Strings { "0:904864" }));

    gate.transpose = 0;
    // The off has to come before the on. Had the transpose stayed the same, both would name one
    // note, and an off sent last would silence the new press.
    EXPECT_EQ (run (gate, { { 20, { 0x90, 60, 90 } } }), (Strings { "20:804800", "20:903C5A" }));

    // A press that the zone drops leaves the held note alone.
    gate.lowest = 70;
    EXPECT_EQ (run (gate, { { 21, { 0x90, 60, 90 } } }), Strings {});

    // By now the second press is the one held, so its 3C ends, once; the extra release at 31 finds
    // nothing.
    EXPECT_EQ (run (gate, { { 30, { 0x80, 60, 0 } }, { 31, { 0x80, 60, 0 } } }), (Strings { "30:803C00" }));
}

// Closing walks the table of held notes instead of the order of playing: key 10 on channel 16 is
// pressed first but ended last. Each entry ends both of its notes, so key 64 gives offs for 64 (40
// hex) and 76 (4C).
TEST_F (MidiGateHeld, ClosingEndsEveryHeldNoteAtTheStartOfTheNextBlock)
{
    gate.octUp = true;
    // Key 127 sends one note only, since its upper octave would be 139.
    EXPECT_EQ (run (gate, { { 0, { 0x9f, 10, 100 } }, { 1, { 0x90, 64, 100 } }, { 2, { 0x91, 127, 100 } } }),
               (Strings { "0:9F0A64", "0:9F1664", "1:904064", "1:904C64", "2:917F64" }));

    // Closing while the keys are down: channels 1 to 16, notes upwards, at sample 0.
    gate.on = false;
    // The events of the closing block are dropped as well, so key 70 neither sounds nor becomes
    // held.
    EXPECT_EQ (run (gate, { { 5, { 0x90, 70, 100 } }, { 6, { 0xb0, 1, 1 } } }),
               (Strings { "0:804000", "0:804C00", "0:817F00", "0:8F0A00", "0:8F1600" }));

    // Their own note-offs come later and find nothing; staying closed sends nothing more.
    EXPECT_EQ (run (gate, { { 7, { 0x80, 64, 0 } }, { 8, { 0x81, 127, 0 } }, { 9, { 0x8f, 10, 0 } } }),
               Strings {});
    EXPECT_EQ (run (gate, {}), Strings {});
}

// Only presses made while the gate is open become held. Releases for keys ended or refused during
// the closed time must therefore stay silent after reopening.
TEST_F (MidiGateHeld, ReopeningLetsNewNotesThroughAndEndsThemAgain)
{
    EXPECT_EQ (run (gate, { { 0, { 0x90, 60, 100 } } }), (Strings { "0:903C64" }));
    gate.on = false;
    EXPECT_EQ (run (gate, { { 1, { 0x90, 62, 100 } } }), (Strings { "0:803C00" }));

    gate.on = true;
    // 60 was ended by the closing, 62 never started.
    EXPECT_EQ (run (gate, { { 2, { 0x80, 60, 0 } }, { 3, { 0x80, 62, 0 } }, { 4, { 0x90, 64, 100 } } }),
               (Strings { "4:904064" }));

    gate.on = false;
    // Even a block without events ends the held notes, so closing does not wait for the next key.
    EXPECT_EQ (run (gate, {}), (Strings { "0:804000" }));
}

// Places the gate between the graph's MIDI input and output and sends blocks larger than the
// graph's starting capacity. The first block gives 100 note-ons, the second 200 events, because
// every key is still held.
TEST (MidiGate, RunsInsideTheGraph)
{
    using Graph = juce::AudioProcessorGraph;
    using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;
    Graph graph;
    auto in = graph.addNode (std::make_unique<IO> (IO::midiInputNode));
    auto node = graph.addNode (std::make_unique<MidiGate>());
    auto out = graph.addNode (std::make_unique<IO> (IO::midiOutputNode));
    // The graph owns the processor; this pointer is only for reaching the fields and must not be
    // used after the node goes.
    auto* gate = dynamic_cast<MidiGate*> (node->getProcessor());
    ASSERT_NE (gate, nullptr);
    EXPECT_EQ (gate->getName(), "MIDI GATE");
    // Neither count can be negative, so a sum of 0 proves that both are 0.
    EXPECT_EQ (gate->getTotalNumInputChannels() + gate->getTotalNumOutputChannels(), 0);
    const auto midi = Graph::midiChannelIndex;
    ASSERT_TRUE (graph.addConnection ({ { in->nodeID, midi }, { node->nodeID, midi } }));
    ASSERT_TRUE (graph.addConnection ({ { node->nodeID, midi }, { out->nodeID, midi } }));
    graph.setPlayConfigDetails (0, 0, 48000.0, 256);
    graph.prepareToPlay (48000.0, 256);
    gate->transpose = 2;

    // Well past the graph's own 512 bytes of MIDI per buffer, both in and out.
    const auto hundredNotes = []
    {
        // Note number and sample position both equal the index, so a plain counter can check them
        // later. A three-byte event takes 9 bytes in a MidiBuffer, position and length included,
        // so 100 of them need 900.
        juce::MidiBuffer buffer;
        for (int i = 0; i < 100; ++i)
            buffer.addEvent (juce::MidiMessage::noteOn (1, i, (juce::uint8) 100), i);
        return buffer;
    };
    juce::AudioBuffer<float> audio (0, 256);

    auto first = hundredNotes();
    graph.processBlock (audio, first);
    int count = 0;
    for (const auto m : first)
    {
        EXPECT_TRUE (m.getMessage().isNoteOn());
        // The 2 is the transpose set above.
        EXPECT_EQ (m.getMessage().getNoteNumber(), count + 2);
        EXPECT_EQ (m.samplePosition, count);
        ++count;
    }
    EXPECT_EQ (count, 100);

    // Pressed again: each key first ends what it started, then starts anew.
    auto second = hundredNotes();
    graph.processBlock (audio, second);
    count = 0;
    for (const auto m : second)
    {
        // Events come in pairs at one sample: even indexes are the off of the old press, odd ones
        // the new on. Indexes 0 and 1 both carry note 2, indexes 2 and 3 note 3.
        EXPECT_EQ (m.getMessage().isNoteOff(), count % 2 == 0);
        EXPECT_EQ (m.getMessage().getNoteNumber(), count / 2 + 2);
        ++count;
    }
    EXPECT_EQ (count, 200);
    graph.releaseResources();
}

// The fields start with values unlike the defaults, so each expectation shows that applyShape
// really wrote the field. `on` is left alone because a new gate is open, as the first table row
// shows.
TEST (MidiGate, ApplyShapeUsesTheDefaultsOfMissingProperties)
{
    MidiGate gate;
    gate.channel = 5;
    gate.channelOut = 6;
    gate.transpose = 7;
    gate.lowest = 8;
    gate.highest = 9;
    gate.velLow = 10;
    gate.velHigh = 11;
    gate.velFixed = 12;
    gate.octDown = true;
    gate.octUp = true;

    vesk::zanjara::applyShape (gate, juce::ValueTree (rig::GATE));

    EXPECT_FALSE (gate.on);   // a GATE without `on` is CLOSED
    EXPECT_EQ (gate.channel, 0);
    EXPECT_EQ (gate.channelOut, 0);
    EXPECT_EQ (gate.transpose, 0);
    EXPECT_EQ (gate.lowest, 0);
    EXPECT_EQ (gate.highest, 127);
    EXPECT_EQ (gate.velLow, 1);
    EXPECT_EQ (gate.velHigh, 127);
    EXPECT_EQ (gate.velFixed, 0);
    EXPECT_FALSE (gate.octDown);
    EXPECT_FALSE (gate.octUp);

    gate.prepareToPlay (48000.0, 64);
    // The gate that came out closed also behaves so: the note is not passed.
    EXPECT_EQ (run (gate, { { 0, { 0x90, 60, 100 } } }), Strings {});
}

// Properties held as strings must be converted to numbers and flags on reading; velFixed is given
// as a double to show how a fraction is treated.
TEST (MidiGate, ApplyShapeReadsTextValuesAsALoadedRigHoldsThem)
{
    juce::ValueTree tree (rig::GATE);
    tree.setProperty (rig::on, "1", nullptr)
        .setProperty (rig::channel, "3", nullptr)
        .setProperty (rig::channelOut, "10", nullptr)
        .setProperty (rig::transpose, "12", nullptr)
        .setProperty (rig::lowest, "-4", nullptr)
        .setProperty (rig::highest, "200", nullptr)
        .setProperty (rig::velLow, "64", nullptr)
        .setProperty (rig::velHigh, "100", nullptr)
        .setProperty (rig::velFixed, 99.9, nullptr)
        .setProperty (rig::octDown, "1", nullptr)
        .setProperty (rig::octUp, "0", nullptr);

    MidiGate gate;
    // Both flags start opposite to what the tree says, so neither can pass by being left as it
    // was.
    gate.on = false;
    gate.octUp = true;
    vesk::zanjara::applyShape (gate, tree);

    EXPECT_TRUE (gate.on);
    EXPECT_EQ (gate.channel, 3);
    EXPECT_EQ (gate.channelOut, 10);
    EXPECT_EQ (gate.transpose, 12);
    EXPECT_EQ (gate.lowest, -4);      // not clamped here
    EXPECT_EQ (gate.highest, 200);
    EXPECT_EQ (gate.velLow, 64);
    EXPECT_EQ (gate.velHigh, 100);
    EXPECT_EQ (gate.velFixed, 99);    // cut toward zero
    EXPECT_TRUE (gate.octDown);
    EXPECT_FALSE (gate.octUp);

    // The text "0" has to count as false even though the string is not empty.
    tree.setProperty (rig::on, "0", nullptr);
    vesk::zanjara::applyShape (gate, tree);
    EXPECT_FALSE (gate.on);
}
