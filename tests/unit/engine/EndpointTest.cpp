/*
 * Pins down how two parsers split text into parts: rig::parse for endpoints and rig::parseTarget
 * for control targets. Both tests walk a table and compare each part of the result. Text that does
 * not fit gives kind 0 or T::none with empty parts.
 */
#include "engine/Endpoint.h"
#include <gtest/gtest.h>

namespace rig = vesk::zanjara::rig;

TEST (Endpoint, ParseFollowsTheGrammar)
{
    // Prefixes are case-sensitive, and whatever follows a MIDI prefix is kept whole, colons
    // included. Input numbers must lie in 1 to 16; 4294967297 is 2^32 + 1, which would become 1 if
    // cut to 32 bits. "field:side" is kind 3 because the side form needs a second colon: only
    // "side" is left after the prefix, and it becomes the id.
    const struct { const char* text; int kind; const char* id; int number; } cases[] = {
        { "in:1", 1, "", 1 },
        { "in:16", 1, "", 16 },
        { "in:0", 0, "", 0 },
        { "in:17", 0, "", 0 },
        { "in:", 0, "", 0 },
        { "in:x", 0, "", 0 },
        { "in:-1", 0, "", 0 },
        { "in:4294967297", 0, "", 0 },   // no wrap-around into a valid pair
        { "out:1", 2, "", 1 },
        { "out:3abc", 2, "", 3 },         // atoi stops at the first non-digit
        { "out: 2", 2, "", 2 },           // and skips leading blanks
        { "IN:1", 0, "", 0 },
        { "Field:0123456789", 0, "", 0 },
        { "field:0123456789", 3, "0123456789", 0 },
        { "field:0123456789:side", 4, "0123456789", 0 },
        { "field:", 3, "", 0 },
        { "field::side", 4, "", 0 },
        { "field:side", 3, "side", 0 },
        { "midiin:all", 5, "all", 0 },
        { "midiin:Port 1", 5, "Port 1", 0 },
        { "midiout:USB: MIDI 2", 6, "USB: MIDI 2", 0 },
        { "midiout:", 6, "", 0 },
        { "", 0, "", 0 },
        { "something", 0, "", 0 },
    };
    for (const auto& c : cases)
    {
        const auto end = rig::parse (c.text);
        EXPECT_EQ (end.kind, c.kind) << c.text;
        EXPECT_EQ (end.id, juce::String (c.id)) << c.text;
        EXPECT_EQ (end.number, c.number) << c.text;
    }
}

TEST (Endpoint, ControlTargetsFollowTheParseRules)
{
    using T = rig::Target;
    // Field, gate and param targets need exactly three parts, so two or four give none. For param
    // the last part is returned twice, as the aspect "12" and as the number 12. "macro:" still
    // counts as a macro with number 0, so a caller cannot take the kind alone as proof of a usable
    // number.
    const struct { const char* text; T::Kind kind; int number; const char* uid; const char* aspect; } cases[] = {
        { "tempo", T::tempo, 0, "", "" },
        { "play", T::play, 0, "", "" },
        { "rec", T::rec, 0, "", "" },
        { "master", T::master, 0, "", "" },
        { "Master", T::none, 0, "", "" },
        { "scene:3", T::scene, 3, "", "" },
        { "scene:3:x", T::scene, 3, "", "" },   // atoi of the text after the first ':'
        { "macro:8", T::macro, 8, "", "" },
        { "macro:", T::macro, 0, "", "" },
        { "field:0123456789:level", T::field, 0, "0123456789", "level" },
        { "field:0123456789:solo", T::field, 0, "0123456789", "solo" },
        { "field::level", T::field, 0, "", "level" },   // an empty uid names no field
        { "gate:ffee001122:amount", T::gate, 0, "ffee001122", "amount" },
        { "param:0123456789:12", T::param, 12, "0123456789", "12" },
        { "field:0123456789", T::none, 0, "", "" },
        { "field:0123456789:level:x", T::none, 0, "", "" },
        { "knob:0123456789:level", T::none, 0, "", "" },
        { "", T::none, 0, "", "" },
    };
    for (const auto& c : cases)
    {
        const auto t = rig::parseTarget (c.text);
        EXPECT_EQ (t.kind, c.kind) << c.text;
        EXPECT_EQ (t.number, c.number) << c.text;
        EXPECT_EQ (t.uid, juce::String (c.uid)) << c.text;
        EXPECT_EQ (t.aspect, juce::String (c.aspect)) << c.text;
    }
}
