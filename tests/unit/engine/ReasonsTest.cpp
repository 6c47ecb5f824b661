/*
 * Checks the texts that explain why a field makes no sound or why a gate into it leads nowhere. A
 * case builds fields and gates in a new SyncRig, calls prepare() with an input count, then
 * compares fieldWhy() and mixWhy() with literal text, where an empty text means no reason. Two
 * helpers add an open gate to the main out, so the lack of one does not hide the reason under
 * test.
 */
#include "SyncFixture.h"
#include <functional>

using namespace vesk::test;

namespace
{
constexpr auto muted = "MUTED  (THE MIXER)";
constexpr auto outsoloed = "SILENT: ANOTHER STRIP IS SOLOED  (THE MIXER)";
constexpr auto off = "OFF  (EVERY SETTING STAYS)";
constexpr auto nowhere = "NO GATE OPEN: ITS WATER GOES NOWHERE";

/** A box on SYNTH with an open gate to the main out, so only its own faults speak. */
juce::String box (SyncRig& r, const juce::String& port, int pair, double late = 0.0, double lookahead = 0.0)
{
    const auto uid = r.addBox ("OLD POLY", port, 0, pair);
    r.engine.field (uid).setProperty (rig::late, late, nullptr);
    r.engine.rigTree.setProperty (rig::lookahead, lookahead, nullptr);
    r.addGate (rig::kAudio, "field:" + uid, rig::kMain);
    return uid;
}

/** An effect with an open gate to the main out. */
juce::String sounding (SyncRig& r, const juce::String& product = "VESK GAIN")
{
    const auto uid = r.addField (product, rig::kEffect);
    r.addGate (rig::kAudio, "field:" + uid, rig::kMain);
    return uid;
}

void set (SyncRig& r, const juce::String& uid, const juce::Identifier& property, const juce::var& value)
{
    r.engine.field (uid).setProperty (property, value, nullptr);
}
} // namespace

// Several cases break two rules at once to fix their rank: an unplugged port comes before a
// missing pair, a missing pair before lateness, a missing product or off before mute, and mute
// before the field's own solo.
TEST (Reasons, TheFirstReasonThatHoldsIsTheFieldsReason)
{
    struct Case
    {
        const char* name;
        std::function<juce::String (SyncRig&)> build;   // returns the uid asked about
        juce::String why, mix;
    };
    // Pair p stands for inputs 2p-1 and 2p: pair 2 needs 3-4, and the huge pair ends at
    // 2000000000, still inside a 32-bit int. A box at 10.4 against a lookahead of 10.0 is close
    // enough to pass. The advised value rounds halves to the even number, so 12.5 gives 12 and
    // 13.5 gives 14. A lookahead of 0 gives no lateness reason.
    const Case cases[] = {
        { "box on an unplugged port whose pair is missing too", [] (SyncRig& r) { return box (r, "GONE", 5); },
          "MIDI OUT GONE IS UNPLUGGED", "" },
        { "box on pair 1 of a 2-input interface", [] (SyncRig& r) { return box (r, "SYNTH", 1); }, "", "" },
        { "box on pair 2 of a 2-input interface", [] (SyncRig& r) { return box (r, "SYNTH", 2); },
          "THE INTERFACE HAS NO INPUTS 3-4", "" },
        { "box on a huge pair", [] (SyncRig& r) { return box (r, "SYNTH", 1000000000); },
          "THE INTERFACE HAS NO INPUTS 1999999999-2000000000", "" },
        { "box without a port", [] (SyncRig& r) { return box (r, "", 1); }, "", "" },
        { "box within half a millisecond of the lookahead", [] (SyncRig& r) { return box (r, "SYNTH", 1, 10.4, 10.0); }, "", "" },
        { "box 12.5 ms late", [] (SyncRig& r) { return box (r, "SYNTH", 1, 12.5, 10.0); },
          "LATER THAN THE LOOKAHEAD: RAISE IT TO 12 ms (THE RIVER)", "" },
        { "box 13.5 ms late", [] (SyncRig& r) { return box (r, "SYNTH", 1, 13.5, 10.0); },
          "LATER THAN THE LOOKAHEAD: RAISE IT TO 14 ms (THE RIVER)", "" },
        { "late box without a lookahead", [] (SyncRig& r) { return box (r, "SYNTH", 1, 30.0, 0.0); }, "", "" },
        { "late box on a missing pair", [] (SyncRig& r) { return box (r, "SYNTH", 3, 30.0, 20.0); },
          "THE INTERFACE HAS NO INPUTS 5-6", "" },
        { "missing product, muted",
          [] (SyncRig& r)
          {
              // The two answers differ here: fieldWhy() names the missing product while mixWhy()
              // still reports the mute.
              const auto uid = sounding (r, "VESK TORVEL");
              set (r, uid, rig::mute, true);
              return uid;
          },
          "NOT ON THIS COMPUTER", muted },
        { "off and muted",
          [] (SyncRig& r)
          {
              const auto uid = sounding (r);
              set (r, uid, rig::on, false);
              set (r, uid, rig::mute, true);
              return uid;
          },
          off, muted },
        { "without an on property",
          [] (SyncRig& r)
          {
              const auto uid = sounding (r);
              // Removed rather than set to false: an absent property reads as off.
              r.engine.field (uid).removeProperty (rig::on, nullptr);
              return uid;
          },
          off, "" },
        { "soloed and muted",
          [] (SyncRig& r)
          {
              const auto uid = sounding (r);
              set (r, uid, rig::solo, true);
              set (r, uid, rig::mute, true);
              return uid;
          },
          muted, muted },
        { "a return while another strip is soloed",
          [] (SyncRig& r)
          {
              // The inner call adds the soloed strip, the next line the one asked about. Marked as
              // a return, it is spared the silence that the same setup gives a plain strip in the
              // next case.
              set (r, sounding (r), rig::solo, true);
              const auto uid = sounding (r);
              set (r, uid, rig::ret, true);
              return uid;
          },
          "", "" },
        { "a strip while another is soloed",
          [] (SyncRig& r)
          {
              set (r, sounding (r), rig::solo, true);
              return sounding (r);
          },
          outsoloed, outsoloed },
        { "an effect whose only gate is closed",
          [] (SyncRig& r)
          {
              const auto uid = r.addField ("VESK GAIN", rig::kEffect);
              r.addGate (rig::kAudio, "field:" + uid, rig::kMain, 1.0, false);
              return uid;
          },
          nowhere, "" },
        { "an effect whose gate is open at amount 0",
          [] (SyncRig& r)
          {
              const auto uid = r.addField ("VESK GAIN", rig::kEffect);
              r.addGate (rig::kAudio, "field:" + uid, rig::kMain, 0.0, true);
              return uid;
          },
          "", "" },
        { "a gate without on counts as closed",
          [] (SyncRig& r)
          {
              const auto uid = sounding (r);
              // The builder has added one gate, so child 0 is the one from sounding().
              r.gates().getChild (0).removeProperty (rig::on, nullptr);
              return uid;
          },
          nowhere, "" },
        { "a gate from its side chain is not its own",
          [] (SyncRig& r)
          {
              const auto uid = r.addField ("VESK KEEPER", rig::kEffect);
              // The source names the field's :side, and such a gate does not count as a way out of
              // the field itself.
              r.addGate (rig::kAudio, "field:" + uid + ":side", rig::kMain);
              return uid;
          },
          nowhere, "" },
        { "an open gate to a place that does not exist",
          [] (SyncRig& r)
          {
              const auto uid = r.addField ("VESK BELL", rig::kInstrument);
              // The reason stays empty because an open gate is enough for it, wherever that gate
              // ends.
              r.addGate (rig::kAudio, "field:" + uid, "out:9");
              return uid;
          },
          "", "" },
        { "a MIDI tool without gates", [] (SyncRig& r) { return r.addField ("VESK SHIFTER", rig::kMidiTool); }, "", "" },
        { "a uid that names no field", [] (SyncRig&) { return juce::String ("00000bad00"); }, "", "" },
    };
    for (const auto& k : cases)
    {
        // A new rig for each case, so no solo or gate carries over. GONE is not among its ports
        // and so counts as unplugged.
        SyncRig r ({}, { "SYNTH" });
        const auto uid = k.build (r);
        // Comes after the build, so the answers reflect the finished rig. Two inputs cover pair 1
        // and nothing higher.
        r.prepare (2, 2);
        EXPECT_EQ (r.engine.fieldWhy (uid), k.why) << k.name;
        EXPECT_EQ (r.engine.mixWhy (uid), k.mix) << k.name;
    }
}

// The first input of the pair decides: pair 2 starts at 2*2-1 = 3 and passes with 3 inputs,
// although input 4 is missing. Pair 17 starts at 33, one past 32, and is refused.
TEST (Reasons, APairTheInterfaceLacksIsJudgedByItsInputs)
{
    for (const auto& [ins, pair, why] : { std::tuple { 0, 1, "THE INTERFACE HAS NO INPUTS 1-2" },
                                          std::tuple { 3, 2, "" },
                                          std::tuple { 32, 16, "" },
                                          std::tuple { 32, 17, "THE INTERFACE HAS NO INPUTS 33-34" } })
    {
        SyncRig r ({}, { "SYNTH" });
        const auto uid = box (r, "SYNTH", pair);
        r.prepare (ins, 2);
        EXPECT_EQ (r.engine.fieldWhy (uid), why) << ins << " inputs, pair " << pair;
    }
}

// Resolution puts the field's own reason behind its name.
TEST (Reasons, AGateIntoAFieldWithoutANodeNamesTheFieldsReason)
{
    SyncRig r;
    const auto missing = r.addField ("VESK TORVEL", rig::kEffect);
    set (r, missing, rig::mute, true);
    const auto g = r.addGate (rig::kAudio, "in:1", "field:" + missing);
    r.prepare();
    // The mute is outranked here too. The gate's text is the field's short name without VESK, then
    // IS, then the reason fieldWhy() gives for a missing product.
    EXPECT_EQ (r.reason (g), "TORVEL IS NOT ON THIS COMPUTER");
}
