/*
 * Reads and writes the XML form of a property list. The reader moves one cursor forward over the
 * bytes: it passes the prolog, steps into the plist element if there is one, and then builds
 * values by tag name, recursing for containers. Each helper that succeeds leaves the cursor just
 * behind what it took, and the callers depend on that. Element text is gathered as raw bytes and
 * checked as UTF-8 once complete. The writer walks the tree the other way, with helpers for dates,
 * reals, escaping and indentation.
 */
#include "PlistParts.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace vesk::zanjara::plist
{
namespace
{
using detail::DictFill;
using detail::utf8Text;

// Dates: seconds since 2001-01-01 00:00:00 UTC, as CoreFoundation counts them.
constexpr juce::int64 kDaysFrom1970To2001 = 11323;

// Days from 1970-01-01 to the given date. Years are taken to start in March, so that the leap day
// comes last. For 2001-01-01, y becomes 2000, era 5 and doy 306, which gives 730485 + 306 - 719468
// = 11323, the constant above.
juce::int64 daysFromCivil (juce::int64 y, int m, int d)
{
    y -= m <= 2 ? 1 : 0;
    // Division truncates towards zero, so negative years are shifted by 399 to round down and keep
    // yoe within 0 to 399.
    const juce::int64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = (unsigned) (y - era * 400);
    // The 153 formula gives the days before a month counted from March: for April it is (153 + 2)
    // / 5 = 31.
    const unsigned doy = (153u * (unsigned) (m + (m > 2 ? -3 : 9)) + 2u) / 5u + (unsigned) d - 1u;
    const unsigned doe = yoe * 365u + yoe / 4u - yoe / 100u + doy;
    return era * 146097 + (juce::int64) doe - 719468;
}

// The inverse of daysFromCivil: 11323 leads to era 5, doe 306, yoe 0 and mp 10, hence 2001-01-01.
void civilFromDays (juce::int64 z, juce::int64& y, int& m, int& d)
{
    z += 719468;
    const juce::int64 era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = (unsigned) (z - era * 146097);
    // The leap days are taken out before dividing by 365; otherwise the last days of a leap cycle
    // would count as the next year.
    const unsigned yoe = (doe - doe / 1460u + doe / 36524u - doe / 146096u) / 365u;
    const unsigned doy = doe - (365u * yoe + yoe / 4u - yoe / 100u);
    const unsigned mp = (5u * doy + 2u) / 153u;
    d = (int) (doy - (153u * mp + 2u) / 5u + 1u);
    m = (int) (mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, so the calendar year is one
    // higher.
    y = (juce::int64) yoe + era * 400 + (m <= 2 ? 1 : 0);
}

juce::String dateText (double seconds)
{
    // NaN and infinity have no date and come out as 2001-01-01T00:00:00Z.
    if (! std::isfinite (seconds))
        seconds = 0.0;
    // Keeps the conversion to an integer within range and the year short enough for the text
    // buffer.
    seconds = juce::jlimit (-1.0e14, 1.0e14, seconds);
    // Rounds down, not towards zero: -0.5 becomes -1, the last second of the year 2000.
    const auto whole = (juce::int64) std::floor (seconds);
    auto days = whole / 86400;
    auto rest = whole % 86400;
    // The remainder of a negative number is negative: -1 gives days 0 and rest -1, corrected to
    // days -1 and rest 86399, which is 23:59:59 on the day before.
    if (rest < 0)
    {
        rest += 86400;
        --days;
    }
    juce::int64 y;
    int m, d;
    civilFromDays (days + kDaysFrom1970To2001, y, m, d);
    char text[64];
    std::snprintf (text, sizeof (text), "%04lld-%02d-%02dT%02d:%02d:%02dZ", (long long) y, m, d,
                   (int) (rest / 3600), (int) (rest / 60 % 60), (int) (rest % 60));
    return text;
}

bool parseDate (const juce::String& t, double& out)
{
    // YYYY-MM-DDTHH:MM:SSZ; CoreFoundation also takes a shorter tail.
    const auto s = t.trim();
    // Fields that the text leaves out keep these defaults: "2001-05" means midnight on the first
    // of May.
    int fields[6] = { 0, 1, 1, 0, 0, 0 };
    const char separators[6] = { '-', '-', 'T', ':', ':', 'Z' };
    int at = 0;
    for (int f = 0; f < 6 && at < s.length(); ++f)
    {
        const int start = at;
        // At most nine digits per field, so that the number fits an int.
        while (at < s.length() && juce::CharacterFunctions::isDigit (s[at]) && at - start < 9)
            ++at;
        if (at == start)
            return false;
        fields[f] = s.substring (start, at).getIntValue();
        if (at < s.length())
        {
            if (s[at] != (juce::juce_wchar) separators[f])
                return false;
            ++at;
        }
    }
    // Leftover text after the last field fails the date, as does a month or day out of range.
    if (at != s.length() || fields[1] < 1 || fields[1] > 12 || fields[2] < 1 || fields[2] > 31)
        return false;
    const auto days = daysFromCivil (fields[0], fields[1], fields[2]) - kDaysFrom1970To2001;
    out = (double) days * 86400.0 + fields[3] * 3600.0 + fields[4] * 60.0 + fields[5];
    return true;
}

int base64Digit (char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Lenient, as CoreFoundation is: blanks and line breaks are skipped, '=' ends the data.
juce::MemoryBlock fromBase64 (const juce::String& text)
{
    juce::MemoryOutputStream out;
    // Old bits are pushed out at the top as new digits come in; just the lowest "bits" bits are
    // still waiting to be written.
    juce::uint32 acc = 0;
    int bits = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '=')
            break;
        // Tested before the cast to char, which would cut a character such as U+0141 down to 'A'.
        const int digit = c < 128 ? base64Digit ((char) c) : -1;
        if (digit < 0)
            continue;
        acc = (acc << 6) | (juce::uint32) digit;
        bits += 6;
        // "TWE=" gives 19 and 22, so 12 bits; the top eight are 77, 'M'. With 4 added there are
        // ten bits, whose top eight are 97, 'a'. The two bits left at '=' are dropped.
        if (bits >= 8)
        {
            bits -= 8;
            out.writeByte ((char) ((acc >> bits) & 0xff));
        }
    }
    return out.getMemoryBlock();
}

//==============================================================================
// XML form: a small reader of the plist vocabulary only (no DTD is expanded, nothing is fetched).
class XmlReader
{
public:
    // The bytes are borrowed and need no terminator; each read is checked against end.
    XmlReader (const char* data, size_t size) : p (data), end (data + size) {}

    bool run (Value& out)
    {
        // A UTF-8 byte order mark may come before the prolog.
        if (end - p >= 3 && std::memcmp (p, "\xEF\xBB\xBF", 3) == 0)
            p += 3;
        if (! skipMisc (true))
            return false;

        juce::String tag;
        bool empty = false;
        if (! openTag (tag, empty))
            return false;

        // The plist wrapper is optional: a bare value as the root is read too.
        if (tag == "plist")
        {
            if (empty || ! skipMisc (false))
                return false;
            juce::String inner;
            bool innerEmpty = false;
            if (! openTag (inner, innerEmpty) || ! value (inner, innerEmpty, out, 1))
                return false;
            // Exactly one value may stand inside plist; a second one is not the closing tag and
            // fails here.
            if (! skipMisc (false) || ! closeTag ("plist"))
                return false;
        }
        else if (! value (tag, empty, out, 1))
        {
            return false;
        }
        skipMisc (false);
        // Another element after the root leaves the cursor short of the end and so fails the read.
        return p == end;
    }

private:
    // Looks ahead without moving the cursor. The length is compared first so that memcmp stays
    // within the data.
    bool startsWith (const char* s) const
    {
        const auto n = std::strlen (s);
        return (size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
    }

    // Leaves the cursor behind the terminator, or at the end of the data if there is none.
    bool skipPast (const char* s)
    {
        const auto n = std::strlen (s);
        for (; (size_t) (end - p) >= n; ++p)
        {
            if (std::memcmp (p, s, n) == 0)
            {
                p += n;
                return true;
            }
        }
        p = end;
        return false;
    }

    static bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // Blanks and comments; before the root also the declaration and the DOCTYPE.
    bool skipMisc (bool prolog)
    {
        // Goes round again after each item skipped, since blanks, comments and declarations may
        // follow each other in any order.
        for (;;)
        {
            while (p < end && isSpace (*p))
                ++p;
            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    return false;
            }
            else if (prolog && startsWith ("<?"))
            {
                if (! skipPast ("?>"))
                    return false;
            }
            else if (prolog && startsWith ("<!DOCTYPE"))
            {
                // Skipped whole, an internal subset included; its entities are never used.
                int brackets = 0;
                // A '>' inside the square brackets belongs to a declaration of the subset; the one
                // that ends the DOCTYPE comes after they are closed.
                for (; p < end; ++p)
                {
                    if (*p == '[')
                        ++brackets;
                    else if (*p == ']')
                        --brackets;
                    else if (*p == '>' && brackets <= 0)
                        break;
                }
                if (p == end)
                    return false;
                ++p;
            }
            else
            {
                return true;
            }
        }
    }

    static bool isNameChar (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == ':' || c == '.';
    }

    // "<name attributes>" or "<name/>"; attributes are passed over.
    bool openTag (juce::String& name, bool& empty)
    {
        if (p >= end || *p != '<')
            return false;
        ++p;
        const char* start = p;
        while (p < end && isNameChar (*p))
            ++p;
        // A closing tag or a comment has no name character after '<', so it is refused here.
        if (p == start)
            return false;
        name = juce::String (start, (size_t) (p - start));
        // Tracks the open quote, so that a '>' or '/' within an attribute value does not end the
        // tag.
        for (char quote = 0; p < end; ++p)
        {
            if (quote != 0)
            {
                if (*p == quote)
                    quote = 0;
            }
            else if (*p == '"' || *p == '\'')
            {
                quote = *p;
            }
            else if (*p == '>')
            {
                // In "<true/>" the character before '>' is the slash. Looking back is in range
                // because a name has already been passed.
                empty = p[-1] == '/';
                ++p;
                return true;
            }
        }
        return false;
    }

    // Blanks may follow the name, as in "</key >". A longer name such as "</keys>" fails because
    // 's' is not '>'.
    bool closeTag (const juce::String& name)
    {
        const auto close = "</" + name;
        if (! startsWith (close.toRawUTF8()))
            return false;
        p += close.getNumBytesAsUTF8();
        while (p < end && isSpace (*p))
            ++p;
        if (p >= end || *p != '>')
            return false;
        ++p;
        return true;
    }

    // The text of an element up to its closing tag, entities and CDATA resolved.
    bool text (const juce::String& name, juce::String& out)
    {
        juce::MemoryOutputStream bytes;
        while (p < end)
        {
            if (*p == '<')
            {
                if (startsWith ("<![CDATA["))
                {
                    // Nine is the length of the CDATA opening. Its content is copied as it stands,
                    // without resolving entities.
                    p += 9;
                    const char* start = p;
                    if (! skipPast ("]]>"))
                        return false;
                    // skipPast has moved beyond the three terminator characters, so they are taken
                    // off the length again.
                    bytes.write (start, (size_t) (p - 3 - start));
                    continue;
                }
                // A comment is dropped and the text on either side of it joins up.
                if (startsWith ("<!--"))
                {
                    if (! skipPast ("-->"))
                        return false;
                    continue;
                }
                // Any other tag within text, a nested element for instance, fails the read.
                if (! closeTag (name))
                    return false;
                return utf8Text ((const char*) bytes.getData(), bytes.getDataSize(), out);
            }
            if (*p == '&')
            {
                if (! entity (bytes))
                    return false;
                continue;
            }
            // Bytes are collected without decoding; a multi-byte character is put together when
            // utf8Text sees the whole text.
            bytes.writeByte (*p++);
        }
        return false;
    }

    bool entity (juce::MemoryOutputStream& bytes)
    {
        const char* semi = p + 1;
        // Looks at no more than a dozen characters for the semicolon, so a lone '&' fails quickly
        // instead of scanning on.
        while (semi < end && semi - p < 12 && (juce::CharacterFunctions::isLetterOrDigit ((juce::juce_wchar) (juce::uint8) *semi) || *semi == '#')
               && (juce::uint8) *semi < 0x80)
            ++semi;
        if (semi >= end || *semi != ';')
            return false;
        const juce::String name (p + 1, (size_t) (semi - p - 1));
        p = semi + 1;
        juce::juce_wchar c = 0;
        if (name == "lt") c = '<';
        else if (name == "gt") c = '>';
        else if (name == "amp") c = '&';
        else if (name == "quot") c = '"';
        else if (name == "apos") c = '\'';
        else if (name.startsWithChar ('#'))
        {
            // "&#x41;" leaves "x41", which is hexadecimal, then "41", which is code 65, 'A'.
            const auto digits = name.substring (1);
            const bool hex = digits.startsWithIgnoreCase ("x");
            const auto number = hex ? digits.substring (1) : digits;
            if (number.isEmpty() || ! number.containsOnly (hex ? "0123456789abcdefABCDEF" : "0123456789"))
                return false;
            const auto code = hex ? number.getHexValue64() : number.getLargeIntValue();
            // Zero would end the string early, and 0x10FFFF is the last Unicode code point.
            if (code <= 0 || code > 0x10ffff)
                return false;
            c = (juce::juce_wchar) code;
        }
        else
        {
            return false;
        }
        // Written as UTF-8 into the same stream as the plain bytes, so that the check at the end
        // covers both.
        const auto utf8 = juce::String::charToString (c);
        bytes.write (utf8.toRawUTF8(), utf8.getNumBytesAsUTF8());
        return true;
    }

    // Called with the opening tag already consumed, and consumes everything through the matching
    // closing tag. An element written as empty has none, so nothing more is read for it.
    bool value (const juce::String& tag, bool empty, Value& out, int depth)
    {
        if (depth > kMaxDepth || ++values > kMaxValues)
            return false;

        if (tag == "dict" || tag == "array")
        {
            const bool isDict = tag == "dict";
            out = isDict ? Value::dict() : Value::array();
            // Bound to out, so out must have become the container beforehand. Children are parsed
            // into a separate value and then moved in.
            DictFill fill (out);
            if (empty)
                return true;
            for (;;)
            {
                if (! skipMisc (false))
                    return false;
                // closeTag insists on the name that was opened, so "</array>" cannot close a dict.
                if (startsWith ("</"))
                {
                    // A keyed archive's reference, as CoreFoundation writes a UID in XML.
                    if (isDict && out.entries.size() == 1 && out.entries[0].first == "CF$UID"
                        && out.entries[0].second.type == Value::Type::integer)
                        out = Value::ofUid (out.entries[0].second.integer);
                    return closeTag (tag);
                }
                juce::String key;
                if (isDict)
                {
                    juce::String keyTag;
                    bool keyEmpty = false;
                    if (! openTag (keyTag, keyEmpty) || keyTag != "key")
                        return false;
                    // "<key/>" is allowed and gives the empty key.
                    if (! keyEmpty && ! text ("key", key))
                        return false;
                    if (! skipMisc (false))
                        return false;
                }
                juce::String childTag;
                bool childEmpty = false;
                Value child;
                // A key with no value after it fails here, because openTag refuses the closing tag
                // of the dict.
                if (! openTag (childTag, childEmpty) || ! value (childTag, childEmpty, child, depth + 1))
                    return false;
                if (isDict)
                    fill.add (key, std::move (child));
                else
                    out.items.push_back (std::move (child));
            }
        }

        if (tag == "true" || tag == "false")
        {
            out = Value::ofBool (tag == "true");
            // Nothing may stand between the tags: "<true></true>" is read, but a blank in between
            // is refused.
            return empty || closeTag (tag);
        }

        juce::String body;
        // An empty element leaves body empty. That makes an empty string or an empty data block,
        // while integer and real refuse it.
        if (! empty && ! text (tag, body))
            return false;

        if (tag == "string")
        {
            out = Value::ofString (body);
            return true;
        }
        if (tag == "data")
        {
            out = Value::ofData (fromBase64 (body));
            return true;
        }
        if (tag == "date")
        {
            double seconds = 0.0;
            if (! parseDate (body, seconds))
                return false;
            out = Value::ofDate (seconds);
            return true;
        }
        if (tag == "integer")
        {
            auto t = body.trim();
            const bool negative = t.startsWithChar ('-');
            // The sign goes before the prefix: "-0x10" loses '-', then "0x", and ends as -16. A
            // second sign fails the digit check.
            if (negative || t.startsWithChar ('+'))
                t = t.substring (1);
            const bool hex = t.startsWithIgnoreCase ("0x");
            if (hex)
                t = t.substring (2);
            if (t.isEmpty() || ! t.containsOnly (hex ? "0123456789abcdefABCDEF" : "0123456789"))
                return false;
            const auto magnitude = hex ? t.getHexValue64() : t.getLargeIntValue();
            out = Value::ofInteger (negative ? -magnitude : magnitude);
            return true;
        }
        if (tag == "real")
        {
            // Lower case lets "NaN" match the word below and turns the exponent in "1E5" into the
            // 'e' that the character check allows.
            const auto t = body.trim().toLowerCase();
            double d = 0.0;
            if (t == "nan")
                d = std::nan ("");
            else if (t == "+infinity" || t == "infinity" || t == "inf" || t == "+inf")
                d = HUGE_VAL;
            else if (t == "-infinity" || t == "-inf")
                d = -HUGE_VAL;
            else if (t.isNotEmpty() && t.containsOnly ("0123456789+-.e"))
                d = t.getDoubleValue();
            else
                return false;
            out = Value::ofReal (d);
            return true;
        }
        // An unknown tag fails the whole list, not just its own element.
        return false;
    }

    const char* p;
    const char* end;
    int values = 0;
};

//==============================================================================
void appendText (juce::MemoryOutputStream& out, const juce::String& s) { out.write (s.toRawUTF8(), s.getNumBytesAsUTF8()); }

juce::String escaped (const juce::String& s)
{
    // The ampersand has to go first; done last, it would turn "&lt;" into "&amp;lt;". Quotes may
    // stay, since the text goes between tags and not into attributes.
    return s.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;");
}

void indents (juce::MemoryOutputStream& out, int indent)
{
    for (int i = 0; i < indent; ++i)
        out.writeByte ('\t');
}

juce::String realText (double d)
{
    // The words chosen are ones the reader accepts, so these values survive a round trip.
    if (std::isnan (d))
        return "nan";
    if (std::isinf (d))
        return d > 0 ? "+infinity" : "-infinity";
    char text[40];
    // Seventeen significant digits are enough to restore any double exactly; 0.1 is written as
    // 0.10000000000000001.
    std::snprintf (text, sizeof (text), "%.17g", d);
    return text;
}

// Each value writes its own indentation and ends with a line break, so containers can simply write
// their children one after another.
void writeXmlValue (juce::MemoryOutputStream& out, const Value& v, int indent)
{
    indents (out, indent);
    switch (v.type)
    {
        case Value::Type::string:
            appendText (out, "<string>" + escaped (v.text) + "</string>\n");
            break;
        case Value::Type::integer:
            appendText (out, "<integer>" + juce::String (v.integer) + "</integer>\n");
            break;
        case Value::Type::real:
            appendText (out, "<real>" + realText (v.number) + "</real>\n");
            break;
        case Value::Type::boolean:
            appendText (out, v.flag ? "<true/>\n" : "<false/>\n");
            break;
        case Value::Type::date:
            appendText (out, "<date>" + dateText (v.number) + "</date>\n");
            break;
        case Value::Type::uid:
            // XML has no element for a uid, so it becomes a dictionary with one reserved key,
            // which the reader turns back into a uid.
            appendText (out, "<dict>\n");
            indents (out, indent + 1);
            appendText (out, "<key>CF$UID</key>\n");
            indents (out, indent + 1);
            appendText (out, "<integer>" + juce::String (v.integer) + "</integer>\n");
            indents (out, indent);
            appendText (out, "</dict>\n");
            break;
        case Value::Type::data:
        {
            // Lines shorten by eight characters per indent, as CoreFoundation writes them.
            const int line = 76 - 8 * juce::jmin (indent, 8);
            // At indent 2 a line holds 76 - 16 = 60 characters; from indent 8 on it stays at 12.
            const auto text = juce::Base64::toBase64 (v.bytes.getData(), v.bytes.getSize());
            appendText (out, "<data>\n");
            indents (out, indent);
            int at = 0;
            for (; text.length() - at >= line; at += line)
            {
                appendText (out, text.substring (at, at + line) + "\n");
                indents (out, indent);
            }
            // Writes what remains after the full lines. This may be nothing, as with empty data,
            // and then gives a blank line that the reader skips.
            appendText (out, text.substring (at) + "\n");
            indents (out, indent);
            appendText (out, "</data>\n");
            break;
        }
        case Value::Type::array:
            if (v.items.empty())
            {
                appendText (out, "<array/>\n");
                break;
            }
            appendText (out, "<array>\n");
            for (const auto& item : v.items)
                writeXmlValue (out, item, indent + 1);
            indents (out, indent);
            appendText (out, "</array>\n");
            break;
        case Value::Type::dict:
        {
            if (v.entries.empty())
            {
                appendText (out, "<dict/>\n");
                break;
            }
            // Pointers are sorted instead of entries, so the value keeps its own order and nothing
            // is copied.
            std::vector<const std::pair<juce::String, Value>*> sorted;
            for (const auto& e : v.entries)
                sorted.push_back (&e);
            std::stable_sort (sorted.begin(), sorted.end(), [] (auto* a, auto* b) { return a->first.compare (b->first) < 0; });
            appendText (out, "<dict>\n");
            for (const auto* e : sorted)
            {
                indents (out, indent + 1);
                appendText (out, "<key>" + escaped (e->first) + "</key>\n");
                writeXmlValue (out, e->second, indent + 1);
            }
            indents (out, indent);
            appendText (out, "</dict>\n");
            break;
        }
    }
}
} // namespace

bool detail::readXml (const char* data, size_t size, Value& out) { return XmlReader (data, size).run (out); }

juce::MemoryBlock writeXml (const Value& v)
{
    juce::MemoryOutputStream out;
    appendText (out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                     "<plist version=\"1.0\">\n");
    // The root value starts at indent 0, level with the plist tag around it.
    writeXmlValue (out, v, 0);
    appendText (out, "</plist>\n");
    return out.getMemoryBlock();
}
} // namespace vesk::zanjara::plist
