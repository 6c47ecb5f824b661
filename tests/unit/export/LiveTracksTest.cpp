/*
 * Exports whole rigs to a Live set and checks the tracks that come out: their order, names, mixer
 * values, routings, sends and devices, and the notes for what Live can't hold. The tests describe
 * fields and gates in a RigText, load it, call exported and look at elements by path. The small
 * helpers join several values into one string, so a single comparison covers a whole mixer or
 * routing. The element pointers they work on belong to the exported set, which must stay alive
 * while they are used. Tests that export in a loop delete the folder between passes.
 */
#include "ExportFixture.h"

using namespace vesk::test;

namespace
{
const juce::String A = "aaaaaaaaaa", B = "bbbbbbbbbb", C = "cccccccccc", D = "dddddddddd", R1 = "1111111111",
                   R2 = "2222222222", R3 = "3333333333";

// A null element gives an empty list, so the result of a path lookup can be passed in directly.
// The pointers stay owned by the parent element.
std::vector<juce::XmlElement*> children (juce::XmlElement* e)
{
    std::vector<juce::XmlElement*> out;
    if (e != nullptr)
        for (auto* c : e->getChildIterator())
            out.push_back (c);
    return out;
}

// Gives "target|upper|lower". A routing with no lower text therefore ends in a bar, as in
// "AudioOut/Main|Main|".
juce::String routing (juce::XmlElement* track, const juce::String& tag)
{
    const auto base = "DeviceChain/" + tag + "/";
    return valueAt (track, base + "Target") + "|" + valueAt (track, base + "UpperDisplayString") + "|"
           + valueAt (track, base + "LowerDisplayString");
}

// Gives volume, pan, speaker and solo in that order. Speaker is the reverse of mute: a muted track
// shows false.
juce::String mix (juce::XmlElement* track)
{
    return valueAt (track, "DeviceChain/Mixer/Volume/Manual") + " " + valueAt (track, "DeviceChain/Mixer/Pan/Manual")
           + " " + valueAt (track, "DeviceChain/Mixer/Speaker/Manual") + " "
           + valueAt (track, "DeviceChain/Mixer/SoloSink");
}

// Gives "id=amount" for the sends in document order, so a send in the wrong place fails as well as
// a wrong amount.
juce::String sends (juce::XmlElement* track)
{
    juce::StringArray out;
    for (auto* s : children (exporter::path (track, "DeviceChain/Mixer/Sends")))
        out.add (s->getStringAttribute ("Id") + "=" + valueAt (s, "Send/Manual"));
    return out.joinIntoString (" ");
}
} // namespace

// A, B and C form one chain and share one track; the MIDI tool D has its own, and the three
// returns follow in the order of their fields. Expected values come from different members of the
// chain: the name from all of it, the volume from its last effect.
TEST_F (ExportFixture, TracksFollowTheHeadsThenTheReturns)
{
    RigText r ("TRACKS", 97.5);
    r.tree.setProperty (rig::masterLevel, 3.0, nullptr);
    r.field (A, "VESK BELL", rig::kInstrument);
    r.field (B, "VESK GAIN", rig::kEffect);
    r.field (C, "VESK GAIN", rig::kEffect).setProperty (rig::level, 0.8, nullptr);
    // A level on a MIDI tool has no effect on its track: the volume expected below is 1, not 0.3.
    r.field (D, "VESK SHIFTER", rig::kMidiTool).setProperty (rig::level, 0.3, nullptr);
    r.field (R1, "VESK KEEPER", rig::kEffect).setProperty (rig::ret, true, nullptr);
    r.field (R2, "VESK ROTHEN", rig::kEffect).setProperty (rig::ret, true, nullptr);
    r.field (R3, "VESK NIMRA", rig::kEffect).setProperty (rig::ret, true, nullptr);
    r.audio (at (A), at (B));
    r.audio (at (B), at (C));
    r.audio (at (C), rig::kMain);
    // Gated to the second return before the first one gets its gate. Sends are numbered by return,
    // not by gate, so this 0.5 is expected as send 1 and the 0.7 as send 0.
    r.audio (at (C), at (R2), 0.5f);
    r.audio (at (B), at (R1), 0.7f);          // from the middle of the chain
    // Below the smallest send amount, so it is raised to 0.0003162, the same value a send without
    // a gate has.
    r.audio (at (C), at (R3), 0.00001f);
    // Two outputs for a track that can have only one: the routing expected below is that of out:3,
    // the gate added second.
    r.audio (at (R1), "out:2");
    r.audio (at (R1), "out:3");
    r.gate (rig::kMidi, at (D), at (A));
    load (r);

    auto set = exported();
    ASSERT_NE (set, nullptr);
    const auto tracks = children (tracksOf (set.get()));
    ASSERT_EQ (tracks.size(), 5u);   // the chain, the MIDI tool, three returns

    EXPECT_EQ (tracks[0]->getTagName(), "MidiTrack");
    EXPECT_EQ (name (tracks[0]), "BELL > GAIN > GAIN");
    EXPECT_EQ (valueAt (tracks[0], "Name/UserName"), "BELL > GAIN > GAIN");
    EXPECT_EQ (tracks[0]->getIntAttribute ("Id"), 100);
    EXPECT_EQ (mix (tracks[0]), "0.8000000 0.0000000 true false");
    EXPECT_EQ (routing (tracks[0], "AudioOutputRouting"), "AudioOut/Main|Main|");
    EXPECT_EQ (sends (tracks[0]), "0=0.7000000 1=0.5000000 2=0.0003162");
    // The first track names the id of the second, so ids have to be settled before the routings
    // are written.
    EXPECT_EQ (routing (tracks[0], "MidiInputRouting"), "MidiIn/Track.101/TrackOut|SHIFTER|");

    EXPECT_EQ (tracks[1]->getTagName(), "MidiTrack");
    EXPECT_EQ (name (tracks[1]), "SHIFTER");
    EXPECT_EQ (tracks[1]->getIntAttribute ("Id"), 101);
    EXPECT_EQ (mix (tracks[1]), "1.0000000 0.0000000 true false");
    EXPECT_EQ (routing (tracks[1], "AudioOutputRouting"), "AudioOut/None|No Output|");
    // A track has one send per return even if it feeds none of them, and the returns have them
    // too.
    EXPECT_EQ (sends (tracks[1]), "0=0.0003162 1=0.0003162 2=0.0003162");

    EXPECT_EQ (tracks[2]->getTagName(), "ReturnTrack");
    EXPECT_EQ (name (tracks[2]), "KEEPER");
    EXPECT_EQ (tracks[2]->getIntAttribute ("Id"), 102);
    // Pair n counts from 1 in the rig and from 0 in the target, and covers channels 2n - 1 and 2n:
    // out:3 becomes S2 and 5/6.
    EXPECT_EQ (routing (tracks[2], "AudioOutputRouting"), "AudioOut/External/S2|Ext. Out|5/6");
    EXPECT_EQ (sends (tracks[2]), "0=0.0003162 1=0.0003162 2=0.0003162");
    EXPECT_EQ (name (tracks[3]), "ROTHEN");
    EXPECT_EQ (routing (tracks[3], "AudioOutputRouting"), "AudioOut/None|No Output|");
    EXPECT_EQ (name (tracks[4]), "NIMRA");

    // SendsPre, the main track and the notes.
    const auto pre = children (exporter::path (set.get(), "LiveSet/SendsPre"));
    ASSERT_EQ (pre.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (pre[(size_t) i]->getTagName(), "SendPreBool");
        EXPECT_EQ (pre[(size_t) i]->getStringAttribute ("Id"), juce::String (i));
        EXPECT_EQ (pre[(size_t) i]->getStringAttribute ("Value"), "false");
        // The order of the attributes is part of the expected format: Id has to be written before
        // Value.
        EXPECT_EQ (pre[(size_t) i]->getAttributeName (0), "Id");
    }
    EXPECT_EQ (valueAt (set.get(), "LiveSet/MainTrack/DeviceChain/Mixer/Tempo/Manual"), "97.5000000");
    // The master level 3.0 is limited to 1.9952624, which is 10^(6/20) or a gain of 6 dB.
    EXPECT_EQ (valueAt (set.get(), "LiveSet/MainTrack/DeviceChain/Mixer/Volume/Manual"), "1.9952624");
    EXPECT_TRUE (result.notes.contains ("SEND GAIN > KEEPER: in Live it leaves from the end of the track"))
        << result.notes.joinIntoString ("\n");
}

// Uses an instrument and an effect, so that both a MidiTrack and an AudioTrack are checked for
// leftover clips, automation, devices and sends. No unit is registered here, so no device may
// appear either.
TEST_F (ExportFixture, PatternsAreEmptiedOfWhatTheyHeld)
{
    RigText r;
    r.field (A, "VESK BELL", rig::kInstrument);
    r.field (B, "VESK GAIN", rig::kEffect);
    r.audio ("in:1", at (B));
    load (r);

    auto set = exported();
    const auto tracks = children (tracksOf (set.get()));
    ASSERT_EQ (tracks.size(), 2u);
    EXPECT_EQ (tracks[1]->getTagName(), "AudioTrack");
    for (auto* t : tracks)
    {
        EXPECT_TRUE (children (exporter::path (t, "AutomationEnvelopes/Envelopes")).empty());
        EXPECT_TRUE (children (exporter::path (t, "DeviceChain/DeviceChain/Devices")).empty());
        // This path and the next are tried on both kinds of track; where a path doesn't exist, the
        // list is simply empty.
        EXPECT_TRUE (children (exporter::path (t, "DeviceChain/MainSequencer/Sample/ArrangerAutomation/Events")).empty());
        EXPECT_TRUE (children (exporter::path (t, "DeviceChain/MainSequencer/ClipTimeable/ArrangerAutomation/Events")).empty());
        for (const auto* list : { "DeviceChain/MainSequencer/ClipSlotList", "DeviceChain/FreezeSequencer/ClipSlotList" })
        {
            const auto slots = children (exporter::path (t, list));
            // The slots themselves must stay; only what is in them goes.
            EXPECT_FALSE (slots.empty());
            for (auto* s : slots)
            {
                // A missing Value would also count as having no children, so its presence is
                // checked first.
                EXPECT_NE (exporter::path (s, "ClipSlot/Value"), nullptr);
                EXPECT_TRUE (children (exporter::path (s, "ClipSlot/Value")).empty());
            }
        }
        // No returns: every Sends is emptied, and SendsPre too.
        EXPECT_TRUE (children (exporter::path (t, "DeviceChain/Mixer/Sends")).empty());
    }
    EXPECT_TRUE (children (exporter::path (set.get(), "LiveSet/SendsPre")).empty());
    EXPECT_EQ (routing (tracks[1], "AudioInputRouting"), "AudioIn/External/S0|Ext. In|1/2");
    // The audio track listens to its input with a different monitoring value from the instrument's
    // track.
    EXPECT_EQ (valueAt (tracks[1], "DeviceChain/MainSequencer/MonitoringEnum"), "0");
    EXPECT_EQ (valueAt (tracks[0], "DeviceChain/MainSequencer/MonitoringEnum"), "1");
    EXPECT_EQ (routing (tracks[0], "AudioOutputRouting"), "AudioOut/None|No Output|");
}

// Covers limits and choices on a track headed by an effect. An effect with no input gate still
// gets the first input pair, and with two gates on one side the one added second decides.
TEST_F (ExportFixture, MixAndRoutingValues)
{
    struct Case
    {
        const char* what;
        std::function<void (RigText&)> build;   // the head is A, an effect
        juce::String mix, output, input;
    };
    // Volume is kept between 0.0003162 and 1.9952624 and pan between -1 and 1, so 1.25 passes and
    // -2 becomes -1. Muting turns the speaker off but leaves the volume as it is.
    const std::vector<Case> cases {
        { "level 1.25, pan -2", [] (RigText& r) { r.field (A, "VESK GAIN", rig::kEffect).setProperty (rig::level, 1.25, nullptr).setProperty (rig::pan, -2.0, nullptr); },
          "1.2500000 -1.0000000 true false", "AudioOut/None|No Output|", "AudioIn/External/S0|Ext. In|1/2" },
        { "level 3 and muted", [] (RigText& r) { r.field (A, "VESK GAIN", rig::kEffect).setProperty (rig::level, 3.0, nullptr).setProperty (rig::mute, true, nullptr); },
          "1.9952624 0.0000000 false false", "AudioOut/None|No Output|", "AudioIn/External/S0|Ext. In|1/2" },
        { "level 0, soloed", [] (RigText& r) { r.field (A, "VESK GAIN", rig::kEffect).setProperty (rig::level, 0.0, nullptr).setProperty (rig::solo, true, nullptr); },
          "0.0003162 0.0000000 true true", "AudioOut/None|No Output|", "AudioIn/External/S0|Ext. In|1/2" },
        { "pairs 2 and 3 in; out 2 then the main out",
          [] (RigText& r)
          {
              r.field (A, "VESK GAIN", rig::kEffect);
              r.audio ("in:2", at (A));
              r.audio ("in:3", at (A));
              r.audio (at (A), "out:2");
              r.audio (at (A), rig::kMain);
          },
          "1.0000000 0.0000000 true false", "AudioOut/Main|Main|", "AudioIn/External/S2|Ext. In|5/6" },
        { "a muted head, its chain's last effect not",
          [] (RigText& r)
          {
              // The mixer values have two sources: the pan of 0.25 comes from B, the end of the
              // chain, while the mute of the head A silences the whole track.
              r.field (A, "VESK GAIN", rig::kEffect).setProperty (rig::mute, true, nullptr);
              r.field (B, "VESK GAIN", rig::kEffect).setProperty (rig::pan, 0.25, nullptr);
              r.audio (at (A), at (B));
              r.audio (at (B), "out:4");
          },
          "1.0000000 0.2500000 false false", "AudioOut/External/S3|Ext. Out|7/8", "AudioIn/External/S0|Ext. In|1/2" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RigText r;
        c.build (r);
        load (r);
        auto set = exported();
        auto* track = tracksOf (set.get())->getFirstChildElement();
        ASSERT_NE (track, nullptr);
        EXPECT_EQ (track->getTagName(), "AudioTrack");
        EXPECT_EQ (mix (track), c.mix);
        EXPECT_EQ (routing (track, "AudioOutputRouting"), c.output);
        EXPECT_EQ (routing (track, "AudioInputRouting"), c.input);
        // The fixture lives through all the cases, so the exported files are removed before the
        // next one exports.
        folder.deleteRecursively();
    }
}

// Amounts are held between 0.0003162 and 1. A closed gate counts as the smallest amount whatever
// its own value: 0.5 gives 0.5000000 when open and 0.0003162 when closed.
TEST_F (ExportFixture, SendAmountsAreLimitedAndClosedGatesSendNothing)
{
    for (auto [amount, on, expected] : { std::tuple { 0.5f, true, "0.5000000" }, std::tuple { 0.5f, false, "0.0003162" },
                                         std::tuple { 0.00001f, true, "0.0003162" }, std::tuple { 1.7f, true, "1.0000000" } })
    {
        RigText r;
        r.field (A, "VESK BELL", rig::kInstrument);
        r.field (R1, "VESK GAIN", rig::kEffect).setProperty (rig::ret, true, nullptr);
        r.field (R2, "VESK GAIN", rig::kEffect).setProperty (rig::ret, true, nullptr);
        r.audio (at (A), at (R2), amount, on);
        load (r);
        auto set = exported();
        // Send 0 belongs to R1, which gets no gate, so it shows the smallest amount throughout.
        // The juce::String is needed because two character pointers can't be added.
        EXPECT_EQ (sends (tracksOf (set.get())->getFirstChildElement()), "0=0.0003162 1=" + juce::String (expected));
        folder.deleteRecursively();
    }
}

// C is fed by two tracks, so it can't belong to either chain. C and D are on the way to the main
// out for both and become devices of the main track, which leaves only the two instruments as
// tracks.
TEST_F (ExportFixture, TheMasterChainGoesOntoTheMainTrack)
{
    RigText r;
    r.field (A, "VESK BELL", rig::kInstrument);
    r.field (B, "VESK DRONE", rig::kInstrument);
    r.field (C, "VESK GAIN", rig::kEffect);
    r.field (D, "VESK KEEPER", rig::kEffect);
    r.audio (at (A), at (C));
    r.audio (at (B), at (C));
    r.audio (at (C), at (D));
    r.audio (at (C), rig::kMain);
    r.audio (at (D), rig::kMain);
    // B is an instrument and so starts a track itself; the gate doesn't join it to A's chain.
    r.audio (at (A), at (B));   // into a field that heads its own track: only a note
    load (r);
    // Only the two effects get units. The instruments have none, so their tracks come out without
    // devices and with a note.
    units.add ("VESK GAIN", "aufx,Gain,Qrnw", 2, 2);
    units.add ("VESK KEEPER", "aufx,Kepr,Qrnw", 4, 2);

    auto set = exported();
    const auto tracks = children (tracksOf (set.get()));
    ASSERT_EQ (tracks.size(), 2u);
    EXPECT_EQ (name (tracks[0]), "BELL");
    EXPECT_EQ (name (tracks[1]), "DRONE");
    // Into the master counts as into the main.
    EXPECT_EQ (routing (tracks[0], "AudioOutputRouting"), "AudioOut/Main|Main|");
    const auto devices = children (exporter::path (set.get(), "LiveSet/MainTrack/DeviceChain/DeviceChain/Devices"));
    // An ASSERT, since the lines below index into the list.
    ASSERT_EQ (devices.size(), 2u);
    EXPECT_EQ (valueAt (devices[0], "PluginDesc/AuPluginInfo/Name"), "VESK GAIN");
    EXPECT_EQ (valueAt (devices[1], "PluginDesc/AuPluginInfo/Name"), "VESK KEEPER");
    // Renumbered: the device's pointees are no longer 0.
    EXPECT_GT (exporter::path (devices[0], "On/AutomationTarget")->getIntAttribute ("Id"), 0);
    EXPECT_GT (exporter::path (devices[0], "Pointee")->getIntAttribute ("Id"), 0);
    // The order of the notes: the tracks' devices, then the master's (their test states are no VST3 states),
    // then what has no place: GAIN's own way to the main out beside the chain, and the gate between two heads.
    EXPECT_EQ (result.notes.joinIntoString ("|"), "BELL: no AU on this computer, left out|DRONE: no AU on this computer, left out|"
                                                  "GAIN: its sound couldn't be carried over; it opens on its start sound|"
                                                  "KEEPER: its sound couldn't be carried over; it opens on its start sound|"
                                                  "GATE GAIN > MAIN OUT: Live's tracks have no place for it, so it is left out|"
                                                  "GATE BELL > DRONE: Live's tracks have no place for it, so it is left out");
}
