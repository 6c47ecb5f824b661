/*
 * Builds the fixed list of six starter rigs. makeRigs() fills each entry with its texts, the
 * products it needs and a build function; no tree exists until that function is called with a
 * Maker. The function then sets up a Builder, adds the fields first, and joins them with gates
 * through the uids that field() gave back. The finished tree is returned to the caller, and rigs()
 * hands out the one shared list.
 */
#include "ZanjaraFactory.h"
#include "Rig.h"

namespace vesk::zanjara::factory
{
namespace
{
// These kinds are only fallbacks: field() prefers the kind the maker reports and uses these when
// it does not find the product.
const juce::String I = rig::kInstrument, E = rig::kEffect, M = rig::kMidiTool;

// Holds one rig tree while a build function fills it. field() and gate() append to the FIELDS and
// GATES children, which the tree from rig::empty must already have, since neither is made here.
// The maker is kept by reference, so a Builder must not outlive the build call it serves.
class Builder
{
public:
    Builder (const Maker& m, const juce::String& name, double bpm) : maker (m), tree (rig::empty (name))
    {
        // No undo manager takes part anywhere in the Builder: the tree is new, and there is no
        // earlier state to go back to.
        tree.setProperty (rig::tempo, bpm, nullptr);
    }

    // Adds one product and returns its new uid, the handle that the gates and makeReturn() need. A
    // product the maker does not find still gets its field, with "VST3" and the fallback kind, so
    // the rig keeps its full wiring.
    juce::String field (const juce::String& product, const juce::String& fallbackKind, float level)
    {
        ProductInfo info;
        const bool found = maker.find (product, "VST3", info);
        const auto uid = rig::newUid();
        juce::ValueTree f (rig::FIELD);
        f.setProperty (rig::uid, uid, nullptr);
        f.setProperty (rig::product, product, nullptr);
        f.setProperty (rig::format, found ? info.format : juce::String ("VST3"), nullptr);
        f.setProperty (rig::kind, found ? info.kind : fallbackKind, nullptr);
        f.setProperty (rig::on, true, nullptr);
        f.setProperty (rig::level, (double) level, nullptr);
        tree.getChildWithName (rig::FIELDS).appendChild (f, nullptr);
        return uid;
    }

    // Both ends are addresses such as "field:" plus a uid, not bare uids; nothing here checks that
    // they exist.
    void gate (const juce::String& kind, const juce::String& src, const juce::String& dst, float amount)
    {
        tree.getChildWithName (rig::GATES).appendChild (rig::newGate (kind, src, dst, (double) amount), nullptr);
    }

    // Takes the bare uid, without the "field:" that at() adds, and must come after the field()
    // call that made it. A uid that matches no field changes nothing.
    void makeReturn (const juce::String& uid)
    {
        for (auto f : tree.getChildWithName (rig::FIELDS))
            if (f[rig::uid].toString() == uid)
                f.setProperty (rig::ret, true, nullptr);
    }

    // Audio gates stand at full amount unless a send gives its own; MIDI gates are fixed at 1.
    void audio (const juce::String& src, const juce::String& dst, float amount = 1.0f) { gate (rig::kAudio, src, dst, amount); }
    void midi (const juce::String& src, const juce::String& dst) { gate (rig::kMidi, src, dst, 1.0f); }

    const Maker& maker;
    // A ValueTree is a counted handle, so the copy a build function returns keeps the nodes alive
    // after the Builder is gone.
    juce::ValueTree tree;
};

juce::String at (const juce::String& uid) { return "field:" + uid; }
const juce::String in1 = "in:" + juce::String (1);

// The order of the push_back calls is the order of the list. Each entry names its products twice,
// in the needs list and again in the field() calls, and its title twice as well; a change to one
// must be made in the other.
std::vector<Rig> makeRigs()
{
    std::vector<Rig> list;
    // TORVEL leaves by two gates, straight to the main at 1 and to NIMRA at 0.35. NIMRA has its
    // own gate to the main and is marked as a return.
    list.push_back ({ "AGUA PRIMERA", "THE CRUCIBLE, AND A CLOUD OVER IT: TORVEL STRAIGHT OUT, A THIRD OF IT SENT UP INTO NIMRA",
                      { "VESK TORVEL", "VESK NIMRA" },
                      [] (const Maker& m)
                      {
                          Builder b (m, "AGUA PRIMERA", 112.0);
                          const auto torvel = b.field ("VESK TORVEL", I, 0.6f);
                          const auto nimra = b.field ("VESK NIMRA", E, 1.0f);
                          b.audio (at (torvel), rig::kMain);
                          b.audio (at (torvel), at (nimra), 0.35f);
                          b.audio (at (nimra), rig::kMain);
                          b.makeReturn (nimra);
                          return b.tree;
                      } });
    // Only ILVEN is joined to the MIDI inputs. PLEXA hears ILVEN alone, so a gate from the inputs
    // to PLEXA would add the played keys to the bells.
    list.push_back ({ "CAMPANARIO", "YOUR KEYBOARD RINGS ILVEN'S BELLS, THE BELLS PLAY PLEXA, PLEXA RUNS DOWN THE CANYON",
                      { "VESK ILVEN", "VESK PLEXA", "VESK QUEBRIL" },
                      [] (const Maker& m)
                      {
                          Builder b (m, "CAMPANARIO", 96.0);
                          const auto ilven = b.field ("VESK ILVEN", M, 1.0f);
                          const auto plexa = b.field ("VESK PLEXA", I, 1.0f);
                          const auto quebril = b.field ("VESK QUEBRIL", E, 1.0f);
                          b.midi (rig::kAllMidiIn, at (ilven));
                          b.midi (at (ilven), at (plexa));
                          b.audio (at (plexa), at (quebril));
                          b.audio (at (quebril), rig::kMain);
                          return b.tree;
                      } });
    // The one rig without an instrument: its sound comes from in1, and it has no MIDI gate.
    list.push_back ({ "EL RIO", "WHATEVER COMES IN ON INPUTS 1-2 (A SYNTH, A MIC, A BOX) GOES INTO THE CLOUD",
                      { "VESK NIMRA" },
                      [] (const Maker& m)
                      {
                          Builder b (m, "EL RIO", 120.0);
                          const auto nimra = b.field ("VESK NIMRA", E, 1.0f);
                          b.audio (in1, at (nimra));
                          b.audio (at (nimra), rig::kMain);
                          return b.tree;
                      } });
    // A single chain, MERKAL, NIMRA, QUEBRIL, SUMBRA, with every gate at 1. Only the last has a
    // gate to the main, so no untreated signal goes past the effects.
    list.push_back ({ "NOCHE LARGA", "MERKAL'S TONES THROUGH THE CLOUD AND THE CANYON, SUMBRA AT THE END OF THE DITCH",
                      { "VESK MERKAL", "VESK NIMRA", "VESK QUEBRIL", "VESK SUMBRA" },
                      [] (const Maker& m)
                      {
                          Builder b (m, "NOCHE LARGA", 72.0);
                          const auto merkal = b.field ("VESK MERKAL", I, 1.0f);
                          const auto nimra = b.field ("VESK NIMRA", E, 1.0f);
                          const auto quebril = b.field ("VESK QUEBRIL", E, 1.0f);
                          const auto sumbra = b.field ("VESK SUMBRA", E, 1.0f);
                          b.midi (rig::kAllMidiIn, at (merkal));
                          b.audio (at (merkal), at (nimra));
                          b.audio (at (nimra), at (quebril));
                          b.audio (at (quebril), at (sumbra));
                          b.audio (at (sumbra), rig::kMain);
                          return b.tree;
                      } });
    // Two separate paths that meet only at the main, both fields at level 0.6. The MIDI inputs go
    // to PLEXA and not to TORVEL.
    list.push_back ({ "DOS BUEYES", "A DRUM MACHINE AND A SYNTH ON ONE CLOCK; TICK CLOCK ON A MIDI OUT AND YOUR BOXES WALK WITH THEM",
                      { "VESK TORVEL", "VESK PLEXA" },
                      [] (const Maker& m)
                      {
                          Builder b (m, "DOS BUEYES", 124.0);
                          const auto torvel = b.field ("VESK TORVEL", I, 0.6f);
                          const auto plexa = b.field ("VESK PLEXA", I, 0.6f);
                          b.audio (at (torvel), rig::kMain);
                          b.midi (rig::kAllMidiIn, at (plexa));
                          b.audio (at (plexa), rig::kMain);
                          return b.tree;
                      } });
    // The send to NIMRA is taken after ROTHEN, not from TORVEL, so the 0.25 that rings on is the
    // already broken sound. TORVEL itself has no gate to the main.
    list.push_back ({ "TIERRA Y SAL", "THE CRUCIBLE BROKEN BY ROTHEN, A LITTLE OF IT LEFT TO RING IN NIMRA",
                      { "VESK TORVEL", "VESK ROTHEN", "VESK NIMRA" },
                      [] (const Maker& m)
                      {
                          Builder b (m, "TIERRA Y SAL", 128.0);
                          const auto torvel = b.field ("VESK TORVEL", I, 0.6f);
                          const auto rothen = b.field ("VESK ROTHEN", E, 1.0f);
                          const auto nimra = b.field ("VESK NIMRA", E, 1.0f);
                          b.audio (at (torvel), at (rothen));
                          b.audio (at (rothen), rig::kMain);
                          b.audio (at (rothen), at (nimra), 0.25f);
                          b.audio (at (nimra), rig::kMain);
                          b.makeReturn (nimra);
                          return b.tree;
                      } });
    return list;
}
} // namespace

// The reference stays valid until the program ends. Callers share the entries but not the trees,
// as each build call makes its own.
const std::vector<Rig>& rigs()
{
    static const std::vector<Rig> list = makeRigs();   // C++11 statics: built once, thread-safe
    return list;
}
} // namespace vesk::zanjara::factory
