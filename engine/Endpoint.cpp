/*
 * Turns the rig's colon-separated strings into typed values: parse reads the ends of a connection,
 * parseTarget what a control moves. Both test the prefix, then cut out the id or number. Text they
 * don't recognise gives the default result, kind invalid or none, so callers check the kind first.
 */
#include "Endpoint.h"
#include <climits>
#include <cstdlib>

namespace vesk::zanjara::rig
{
namespace
{
// C atoi (leading blanks, a sign, digits up to the first other character), but saturating
// where atoi's overflow is undefined, so a huge number can't wrap into a valid one.
int atoiOf (const juce::String& text)
{
    // Text without digits gives 0, and 4294967297 gives INT_MAX; as a pair number, either is
    // refused by parse.
    const long value = std::strtol (text.toRawUTF8(), nullptr, 10);
    return (int) juce::jlimit ((long) INT_MIN, (long) INT_MAX, value);
}

juce::String afterFirstColon (const juce::String& s)
{
    // Only the first colon splits, so a port name may hold colons itself: "midiin:A:1" gives
    // "A:1".
    return s.fromFirstOccurrenceOf (":", false, false);
}
} // namespace

End parse (const juce::String& s)
{
    End end;
    if (s.startsWith ("field:"))
    {
        const auto rest = s.substring (6);
        // The suffix is tested first because a side chain also has the field prefix:
        // "field:12:side" leaves "12:side", then id "12".
        if (rest.endsWith (":side"))
        {
            end.kind = End::sideChain;
            end.id = rest.dropLastCharacters (5);
        }
        else
        {
            end.kind = End::field;
            end.id = rest;
        }
    }
    else if (s.startsWith ("in:"))
    {
        end.kind = End::inputPair;
        end.number = atoiOf (afterFirstColon (s));
    }
    else if (s.startsWith ("out:"))
    {
        end.kind = End::outputPair;
        end.number = atoiOf (afterFirstColon (s));
    }
    else if (s.startsWith ("midiin:"))
    {
        end.kind = End::midiIn;
        end.id = afterFirstColon (s);
    }
    else if (s.startsWith ("midiout:"))
    {
        end.kind = End::midiOut;
        end.id = afterFirstColon (s);
    }

    // Resets the whole End, so a pair that leaves here has a number from 1 to 16.
    if ((end.kind == End::inputPair || end.kind == End::outputPair) && (end.number < 1 || end.number > 16))
        end = {};
    return end;
}

Target parseTarget (const juce::String& s)
{
    Target t;
    if (s == "play")
        t.kind = Target::play;
    else if (s == "rec")
        t.kind = Target::rec;
    else if (s == "tempo")
        t.kind = Target::tempo;
    else if (s == "master")
        t.kind = Target::master;
    else if (s.startsWith ("scene:") || s.startsWith ("macro:"))
    {
        t.kind = s.startsWith ("scene:") ? Target::scene : Target::macro;
        t.number = atoiOf (afterFirstColon (s));
    }
    else
    {
        juce::StringArray tokens;
        tokens.addTokens (s, ":", "");
        // Kind is still none here, so a wrong count of parts is no target. "param:77:12" has
        // three: uid 77, aspect "12" and number 12.
        if (tokens.size() != 3)
            return t;

        if (tokens[0] == "field")
            t.kind = Target::field;
        else if (tokens[0] == "gate")
            t.kind = Target::gate;
        else if (tokens[0] == "param")
            t.kind = Target::param;
        else
            return t;

        t.uid = tokens[1];
        t.aspect = tokens[2];
        if (t.kind == Target::param)
            t.number = atoiOf (t.aspect);
    }
    return t;
}
} // namespace vesk::zanjara::rig
