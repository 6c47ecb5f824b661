/*
 * Checks the names shown for endpoint strings. describe turns the text of one endpoint into a
 * name, looking up fields in the rig; the two-argument form joins two such names with an arrow,
 * and describeGate does the same for a gate's two ends. A malformed endpoint or a missing field
 * yields a question mark instead of failing.
 */
#include "engine/Engine.h"
#include "support/TestDoubles.h"
#include <gtest/gtest.h>

using namespace vesk::zanjara;
using vesk::test::TestMaker;
using vesk::test::TestPortHub;

TEST (Describe, EveryEndpointKindHasItsName)
{
    TestMaker maker;
    TestPortHub hub ({ "Keys" }, { "Synth" });
    Engine engine (maker, hub);
    const auto quebril = engine.addField (TestMaker::info ("VESK QUEBRIL", "EFFECT"));
    const auto plain = engine.addField (TestMaker::info ("OTHER BOX", "EFFECT"));

    // Pair n covers channels 2n - 1 and 2n, so in:2 is 3-4 and 16 is the last. MIDI names are used
    // as written, whether or not the port is present, and only the exact word all means every
    // input.
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "in:1", "INPUTS 1-2" },
        { "in:2", "INPUTS 3-4" },
        { "in:16", "INPUTS 31-32" },
        { "in:17", "?" },
        { "in:0", "?" },
        { "out:1", "MAIN OUT" },
        { "out:2", "OUTPUTS 3-4" },
        { "out:16", "OUTPUTS 31-32" },
        { "out:17", "?" },
        { "field:" + quebril, "QUEBRIL" },
        { "field:" + quebril + ":side", "QUEBRIL SIDE CHAIN" },
        { "field:" + plain, "OTHER BOX" },
        { "field:0123456789", "?" },
        { "field:0123456789:side", "? SIDE CHAIN" },
        { "midiin:all", "EVERY MIDI IN" },
        { "midiin:ALL", "MIDI IN ALL" },
        { "midiin:Keys", "MIDI IN Keys" },
        { "midiin:Not Here", "MIDI IN Not Here" },
        { "midiout:Synth", "MIDI OUT Synth" },
        { "midiout:a:b c", "MIDI OUT a:b c" },
        { "gate:" + quebril, "?" },
        { "Field:" + quebril, "?" },
        { "", "?" },
    };
    for (const auto& [endpoint, name] : cases)
        EXPECT_EQ (engine.describe (endpoint), name) << endpoint;
}

TEST (Describe, AHardwareBoxIsNamedByItsProduct)
{
    TestMaker maker;
    TestPortHub hub;
    Engine engine (maker, hub);
    juce::ValueTree box (rig::FIELD);
    box.setProperty (rig::uid, "00000000aa", nullptr);
    // A product without the VESK prefix is shown whole.
    box.setProperty (rig::product, "MY SYNTH", nullptr);
    box.setProperty (rig::kind, rig::kHardware, nullptr);
    engine.rigTree.getChildWithName (rig::FIELDS).appendChild (box, nullptr);
    EXPECT_EQ (engine.describe ("field:00000000aa"), "MY SYNTH");
}

TEST (Describe, APairIsBothNamesJoinedAsEveryPageAndUndoLabelShowsThem)
{
    TestMaker maker;
    TestPortHub hub;
    Engine engine (maker, hub);
    const auto quebril = engine.addField (TestMaker::info ("VESK QUEBRIL", "EFFECT"));
    const auto uid = engine.addGate (rig::kAudio, "in:2", "field:" + quebril + ":side");

    EXPECT_EQ (engine.describe ("in:1", rig::kMain), "INPUTS 1-2 > MAIN OUT");
    EXPECT_EQ (engine.describe ("field:" + quebril, "gate:x"), "QUEBRIL > ?");
    EXPECT_EQ (engine.describeGate (engine.gate (uid)), "INPUTS 3-4 > QUEBRIL SIDE CHAIN");
    // A missing gate gives an invalid tree with two empty endpoints, hence two question marks.
    EXPECT_EQ (engine.describeGate (engine.gate ("0123456789")), "? > ?");
}
