/*
 * Checks how group sorts a rig's fields into track heads, returns and a master from their audio
 * wires, without an engine, a Live or any files. Each case gives strips and wires and names the
 * layout expected. followChain then walks the layout's successors from a head and gives the fields
 * that share its track. The order of strips matters, since it decides which of two equal
 * candidates comes first.
 */
#include "export/ExportWork.h"
#include <gtest/gtest.h>

using namespace vesk::zanjara;
using namespace vesk::zanjara::exporter;

namespace
{
Strip strip (const juce::String& uid, const juce::String& kind, bool ret = false)
{
    // The product comes from the uid, so "e1" becomes "VESK E1".
    Strip s;
    s.uid = uid;
    s.product = "VESK " + uid.toUpperCase();
    s.kind = kind;
    s.ret = ret;
    return s;
}

// Full and open unless told otherwise, so a case spells out an amount or a closed gate only where
// it matters.
Wire wire (const juce::String& src, const juce::String& dst, float amount = 1.0f, bool on = true)
{
    return { src, dst, amount, on };
}

const auto I = rig::kInstrument, E = rig::kEffect, M = rig::kMidiTool;

struct Case
{
    const char* what;
    std::vector<Strip> strips;
    std::vector<Wire> audio;
    juce::StringArray heads, returns;
    // Empty when no effect takes the master's place.
    juce::String master;
    juce::StringArray firstChain;   // followChain of the first head
};

// Joins in order, so the comparisons below fail when the right fields come in the wrong order.
juce::String text (const juce::StringArray& a) { return a.joinIntoString (","); }
} // namespace

// An effect joins its source's track when an open gate of at least 0.99 from a field is its one
// input. At 0.98, with the gate closed, or with an input pair feeding it too, it heads a track of
// its own. A source carries one successor: with e1 and e2 both on i, e1 is chained and e2 becomes
// a head.
TEST (Group, StripsBecomeHeadsReturnsAndTheMaster)
{
    // An effect fed fully by two instruments is the master if it reaches "out:1". If an instrument
    // also reaches "out:1" by itself, the effect is moved behind the other returns, giving r, m.
    // With one of its gates at 0.5 it is a return from the start and keeps its place among the
    // strips, giving m, r. A MIDI tool wired to "out:1" doesn't take the master away.
    const std::vector<Case> cases {
        { "instrument > effect > effect at full amounts: one track of three",
          { strip ("i", I), strip ("e1", E), strip ("e2", E) },
          { wire ("field:i", "field:e1"), wire ("field:e1", "field:e2"), wire ("field:e2", "out:1") },
          { "i" }, {}, {}, { "i", "e1", "e2" } },
        { "the first gate at 0.98: the effects head their own track",
          { strip ("i", I), strip ("e1", E), strip ("e2", E) },
          { wire ("field:i", "field:e1", 0.98f), wire ("field:e1", "field:e2"), wire ("field:e2", "out:1") },
          { "i", "e1" }, {}, {}, { "i" } },
        { "the first gate closed: the same",
          { strip ("i", I), strip ("e1", E), strip ("e2", E) },
          { wire ("field:i", "field:e1", 1.0f, false), wire ("field:e1", "field:e2"), wire ("field:e2", "out:1") },
          { "i", "e1" }, {}, {}, { "i" } },
        { "0.99 counts as full",
          { strip ("i", I), strip ("e", E) },
          { wire ("field:i", "field:e", 0.99f) },
          { "i" }, {}, {}, { "i", "e" } },
        { "an effect fed by a field and an input pair heads an audio track",
          { strip ("i", I), strip ("e", E) },
          { wire ("field:i", "field:e"), wire ("in:1", "field:e"), wire ("field:e", "out:1") },
          { "i", "e" }, {}, {}, { "i" } },
        { "two instruments into one effect that reaches the main out: the master",
          { strip ("a", I), strip ("b", I), strip ("m", E) },
          { wire ("field:a", "field:m"), wire ("field:b", "field:m"), wire ("field:m", "out:1") },
          { "a", "b" }, {}, "m", { "a" } },
        { "the same, but one instrument also reaches the main out: the master becomes the last return",
          { strip ("a", I), strip ("b", I), strip ("m", E), strip ("r", E, true) },
          { wire ("field:a", "field:m"), wire ("field:b", "field:m"), wire ("field:m", "out:1"), wire ("field:b", "out:1") },
          { "a", "b" }, { "r", "m" }, {}, { "a" } },
        { "the second instrument's gate at 0.5: a return at once",
          { strip ("a", I), strip ("b", I), strip ("m", E), strip ("r", E, true) },
          { wire ("field:a", "field:m"), wire ("field:b", "field:m", 0.5f), wire ("field:m", "out:1") },
          { "a", "b" }, { "m", "r" }, {}, { "a" } },
        { "a shared effect that doesn't reach the main out is a return",
          { strip ("a", I), strip ("b", I), strip ("m", E) },
          { wire ("field:a", "field:m"), wire ("field:b", "field:m"), wire ("field:m", "out:2") },
          { "a", "b" }, { "m" }, {}, { "a" } },
        { "two master candidates: the first is the master, the second a return",
          { strip ("a", I), strip ("b", I), strip ("m1", E), strip ("m2", E) },
          { wire ("field:a", "field:m1"), wire ("field:b", "field:m1"), wire ("field:m1", "out:1"),
            wire ("field:a", "field:m2"), wire ("field:b", "field:m2"), wire ("field:m2", "out:1") },
          { "a", "b" }, { "m2" }, "m1", { "a" } },
        { "two effects on one instrument: the first in FIELDS order is chained",
          { strip ("i", I), strip ("e1", E), strip ("e2", E) },
          { wire ("field:i", "field:e1"), wire ("field:i", "field:e2") },
          { "i", "e2" }, {}, {}, { "i", "e1" } },
        { "a MIDI tool marked as a return heads a track, after the others",
          { strip ("t", M, true), strip ("i", I) },
          {},
          { "i", "t" }, {}, {}, { "i" } },
        { "a return carries an effect that hangs on it",
          { strip ("i", I), strip ("r", E, true), strip ("e", E) },
          { wire ("field:i", "field:r", 0.3f), wire ("field:r", "field:e") },
          { "i" }, { "r" }, {}, { "i" } },
        { "two effects that hang on each other head no track",
          { strip ("i", I), strip ("e1", E), strip ("e2", E) },
          { wire ("field:e2", "field:e1"), wire ("field:e1", "field:e2") },
          { "i" }, {}, {}, { "i" } },
        { "a side-chain gate is no input",
          { strip ("i", I), strip ("e", E) },
          { wire ("field:i", "field:e:side") },
          { "i", "e" }, {}, {}, { "i" } },
        { "a MIDI tool's chain doesn't demote the master",
          { strip ("a", I), strip ("b", I), strip ("m", E), strip ("t", M) },
          { wire ("field:a", "field:m"), wire ("field:b", "field:m"), wire ("field:m", "out:1"), wire ("field:t", "out:1") },
          { "a", "b", "t" }, {}, "m", { "a" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto layout = group (c.strips, c.audio);
        EXPECT_EQ (text (layout.heads), text (c.heads));
        EXPECT_EQ (text (layout.returns), text (c.returns));
        EXPECT_EQ (layout.master, c.master);
        // Only the first head's chain is compared. What hangs on a return or a later head shows
        // just by its absence from heads and returns.
        if (! layout.heads.isEmpty())
            EXPECT_EQ (text (followChain (layout, layout.heads[0])), text (c.firstChain));
    }
}

TEST (Group, FollowChainStopsAtARepeat)
{
    Layout l;
    // A ring of three: from a the walk goes to b and c, meets a again and stops. Without that
    // check it would never end.
    l.successor = { { "a", "b" }, { "b", "c" }, { "c", "a" } };
    EXPECT_EQ (text (followChain (l, "a")), "a,b,c");
    // A uid without a successor is a chain of itself alone, even when the layout doesn't know it.
    EXPECT_EQ (text (followChain (l, "z")), "z");
}
