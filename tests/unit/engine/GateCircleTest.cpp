// Plain gates that run in a circle: the sync finds the gate that closes it.
#include "SyncFixture.h"

namespace vesk::test
{
namespace
{
constexpr auto loopReason = "A LOOP: THE WATER WOULD RUN BACK UPHILL";

struct Circle
{
    const char* name;
    juce::String kind;
    // Gates as "from>to" over the fields A, B, C, "in" (interface input 1), "all" (every MIDI input)
    // and "main"; the gate marked with a leading '*' closes the circle.
    std::vector<juce::String> gates;
};

juce::String endOf (const juce::String& name, const std::map<juce::String, juce::String>& uids)
{
    if (name == "in")
        return "in:1";
    if (name == "main")
        return rig::kMain;
    if (name == "all")
        return rig::kAllMidiIn;
    return "field:" + uids.at (name);
}
} // namespace

// JUCE's graph took such a circle and silenced the whole chain with no reason given.
TEST (GateCircle, TheGateThatClosesACircleSaysSoAndTheRestPlays)
{
    const Circle circles[] = {
        { "three fields", rig::kAudio, { "in>A", "A>B", "B>C", "*C>B", "C>main" } },
        { "a field into itself", rig::kAudio, { "in>A", "*A>A", "A>main" } },
        { "MIDI tools", rig::kMidi, { "all>A", "A>B", "*B>A" } },
    };
    for (const auto& circle : circles)
    {
        SyncRig r;
        const bool midi = circle.kind == rig::kMidi;
        std::map<juce::String, juce::String> uids;
        for (const auto* name : { "A", "B", "C" })
            uids[name] = midi ? r.addField ("VESK SHIFTER", rig::kMidiTool) : r.addField ("VESK GAIN", rig::kEffect);
        r.prepare();

        juce::String closing;
        std::vector<juce::String> others;
        for (auto text : circle.gates)
        {
            const bool closes = text.startsWith ("*");
            text = text.trimCharactersAtStart ("*");
            const auto uid = r.addGate (circle.kind, endOf (text.upToFirstOccurrenceOf (">", false, false), uids),
                                        endOf (text.fromFirstOccurrenceOf (">", false, false), uids));
            (closes ? closing : others.emplace_back()) = uid;
        }
        r.engine.sync();

        EXPECT_EQ (r.reason (closing), loopReason) << circle.name;
        EXPECT_EQ (r.engine.gateWhy (closing), loopReason) << circle.name;
        for (const auto& uid : others)
            EXPECT_EQ (r.reason (uid), "") << circle.name;
        EXPECT_FALSE (r.engine.graph.hasCircleWith ({})) << circle.name;
        if (! midi)
            EXPECT_GT (r.render (0.5f, 3).getMagnitude (0, 0, 512), 0.1f) << circle.name << ": the chain plays";
    }
}

TEST (GateCircle, OnceTheCircleIsOpenedTheClosingGateConnects)
{
    SyncRig r;
    const auto a = r.addField ("VESK GAIN", rig::kEffect), b = r.addField ("VESK GAIN", rig::kEffect);
    r.prepare();
    const auto forth = r.addGate (rig::kAudio, "field:" + a, "field:" + b);
    const auto back = r.addGate (rig::kAudio, "field:" + b, "field:" + a);
    r.engine.sync();
    ASSERT_EQ (r.reason (back), loopReason);

    r.gates().removeChild (r.gate (forth), nullptr);
    r.engine.sync();
    EXPECT_EQ (r.reason (back), "");
    EXPECT_EQ (r.wiresOf (r.gateNode (back)).size(), 4);
}
} // namespace vesk::test
