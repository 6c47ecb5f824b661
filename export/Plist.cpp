#include "Plist.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace vesk::zanjara::plist
{
Value Value::ofString (const juce::String& s)
{
    Value v;
    v.type = Type::string;
    v.text = s;
    return v;
}

Value Value::ofData (const juce::MemoryBlock& b)
{
    Value v;
    v.type = Type::data;
    v.bytes = b;
    return v;
}

Value Value::ofInteger (juce::int64 i)
{
    Value v;
    v.type = Type::integer;
    v.integer = i;
    return v;
}

Value Value::ofReal (double d)
{
    Value v;
    v.type = Type::real;
    v.number = d;
    return v;
}

Value Value::ofBool (bool b)
{
    Value v;
    v.type = Type::boolean;
    v.flag = b;
    return v;
}

Value Value::ofDate (double seconds)
{
    Value v;
    v.type = Type::date;
    v.number = seconds;
    return v;
}

Value Value::ofUid (juce::int64 i)
{
    Value v;
    v.type = Type::uid;
    v.integer = i;
    return v;
}

Value Value::array()
{
    Value v;
    v.type = Type::array;
    return v;
}

Value Value::dict()
{
    Value v;
    v.type = Type::dict;
    return v;
}

const Value* Value::find (const juce::String& key) const
{
    for (const auto& [k, v] : entries)
        if (k == key)
            return &v;
    return nullptr;
}

void Value::set (const juce::String& key, Value value)
{
    for (auto& [k, v] : entries)
    {
        if (k == key)
        {
            v = std::move (value);
            return;
        }
    }
    entries.emplace_back (key, std::move (value));
}

bool Value::operator== (const Value& o) const
{
    if (type != o.type)
        return false;
    switch (type)
    {
        case Type::string:  return text == o.text;
        case Type::data:
            return bytes.getSize() == o.bytes.getSize()
                && (bytes.isEmpty() || std::memcmp (bytes.getData(), o.bytes.getData(), bytes.getSize()) == 0);
        case Type::integer:
        case Type::uid:     return integer == o.integer;
        case Type::real:
        case Type::date:    return number == o.number || (std::isnan (number) && std::isnan (o.number));
        case Type::boolean: return flag == o.flag;
        case Type::array:   return items == o.items;
        case Type::dict:
        {
            if (entries.size() != o.entries.size())
                return false;
            for (const auto& [k, v] : entries)
            {
                const auto* other = o.find (k);
                if (other == nullptr || *other != v)
                    return false;
            }
            return true;
        }
    }
    return false;
}

namespace
{
// Later keys replace earlier ones without a search per key: a hostile list may hold many.
struct DictFill
{
    explicit DictFill (Value& d) : dict (d) {}

    void add (const juce::String& key, Value v)
    {
        const auto [it, fresh] = at.emplace (key, dict.entries.size());
        if (fresh)
            dict.entries.emplace_back (key, std::move (v));
        else
            dict.entries[it->second].second = std::move (v);
    }

    Value& dict;
    std::map<juce::String, size_t> at;
};

// Dates: seconds since 2001-01-01 00:00:00 UTC, as CoreFoundation counts them.
constexpr juce::int64 kDaysFrom1970To2001 = 11323;

juce::int64 daysFromCivil (juce::int64 y, int m, int d)
{
    y -= m <= 2 ? 1 : 0;
    const juce::int64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = (unsigned) (y - era * 400);
    const unsigned doy = (153u * (unsigned) (m + (m > 2 ? -3 : 9)) + 2u) / 5u + (unsigned) d - 1u;
    const unsigned doe = yoe * 365u + yoe / 4u - yoe / 100u + doy;
    return era * 146097 + (juce::int64) doe - 719468;
}

void civilFromDays (juce::int64 z, juce::int64& y, int& m, int& d)
{
    z += 719468;
    const juce::int64 era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = (unsigned) (z - era * 146097);
    const unsigned yoe = (doe - doe / 1460u + doe / 36524u - doe / 146096u) / 365u;
    const unsigned doy = doe - (365u * yoe + yoe / 4u - yoe / 100u);
    const unsigned mp = (5u * doy + 2u) / 153u;
    d = (int) (doy - (153u * mp + 2u) / 5u + 1u);
    m = (int) (mp < 10 ? mp + 3 : mp - 9);
    y = (juce::int64) yoe + era * 400 + (m <= 2 ? 1 : 0);
}

juce::String dateText (double seconds)
{
    if (! std::isfinite (seconds))
        seconds = 0.0;
    seconds = juce::jlimit (-1.0e14, 1.0e14, seconds);
    const auto whole = (juce::int64) std::floor (seconds);
    auto days = whole / 86400;
    auto rest = whole % 86400;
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
    int fields[6] = { 0, 1, 1, 0, 0, 0 };
    const char separators[6] = { '-', '-', 'T', ':', ':', 'Z' };
    int at = 0;
    for (int f = 0; f < 6 && at < s.length(); ++f)
    {
        const int start = at;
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
    juce::uint32 acc = 0;
    int bits = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '=')
            break;
        const int digit = c < 128 ? base64Digit ((char) c) : -1;
        if (digit < 0)
            continue;
        acc = (acc << 6) | (juce::uint32) digit;
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            out.writeByte ((char) ((acc >> bits) & 0xff));
        }
    }
    return out.getMemoryBlock();
}

// Text from a plug-in's bytes: only well-formed UTF-8 is turned into a string, since JUCE's
// decoder reads past the end of a sequence that the bytes cut short.
bool utf8Text (const char* data, size_t size, juce::String& out)
{
    const auto* p = reinterpret_cast<const juce::uint8*> (data);
    for (size_t i = 0; i < size;)
    {
        const auto c = p[i];
        const int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : -1;
        if (extra < 0 || size - i <= (size_t) extra)
            return false;
        for (int k = 1; k <= extra; ++k)
            if ((p[i + (size_t) k] & 0xc0) != 0x80)
                return false;
        i += (size_t) extra + 1;
    }
    out = juce::String::fromUTF8 (data, (int) size);
    return true;
}

//==============================================================================
// XML form: a small reader of the plist vocabulary only (no DTD is expanded, nothing is fetched).
class XmlReader
{
public:
    XmlReader (const char* data, size_t size) : p (data), end (data + size) {}

    bool run (Value& out)
    {
        if (end - p >= 3 && std::memcmp (p, "\xEF\xBB\xBF", 3) == 0)
            p += 3;
        if (! skipMisc (true))
            return false;

        juce::String tag;
        bool empty = false;
        if (! openTag (tag, empty))
            return false;

        if (tag == "plist")
        {
            if (empty || ! skipMisc (false))
                return false;
            juce::String inner;
            bool innerEmpty = false;
            if (! openTag (inner, innerEmpty) || ! value (inner, innerEmpty, out, 1))
                return false;
            if (! skipMisc (false) || ! closeTag ("plist"))
                return false;
        }
        else if (! value (tag, empty, out, 1))
        {
            return false;
        }
        skipMisc (false);
        return p == end;
    }

private:
    bool startsWith (const char* s) const
    {
        const auto n = std::strlen (s);
        return (size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
    }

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
        if (p == start)
            return false;
        name = juce::String (start, (size_t) (p - start));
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
                empty = p[-1] == '/';
                ++p;
                return true;
            }
        }
        return false;
    }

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
                    p += 9;
                    const char* start = p;
                    if (! skipPast ("]]>"))
                        return false;
                    bytes.write (start, (size_t) (p - 3 - start));
                    continue;
                }
                if (startsWith ("<!--"))
                {
                    if (! skipPast ("-->"))
                        return false;
                    continue;
                }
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
            bytes.writeByte (*p++);
        }
        return false;
    }

    bool entity (juce::MemoryOutputStream& bytes)
    {
        const char* semi = p + 1;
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
            const auto digits = name.substring (1);
            const bool hex = digits.startsWithIgnoreCase ("x");
            const auto number = hex ? digits.substring (1) : digits;
            if (number.isEmpty() || ! number.containsOnly (hex ? "0123456789abcdefABCDEF" : "0123456789"))
                return false;
            const auto code = hex ? number.getHexValue64() : number.getLargeIntValue();
            if (code <= 0 || code > 0x10ffff)
                return false;
            c = (juce::juce_wchar) code;
        }
        else
        {
            return false;
        }
        const auto utf8 = juce::String::charToString (c);
        bytes.write (utf8.toRawUTF8(), utf8.getNumBytesAsUTF8());
        return true;
    }

    bool value (const juce::String& tag, bool empty, Value& out, int depth)
    {
        if (depth > kMaxDepth || ++values > kMaxValues)
            return false;

        if (tag == "dict" || tag == "array")
        {
            const bool isDict = tag == "dict";
            out = isDict ? Value::dict() : Value::array();
            DictFill fill (out);
            if (empty)
                return true;
            for (;;)
            {
                if (! skipMisc (false))
                    return false;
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
                    if (! keyEmpty && ! text ("key", key))
                        return false;
                    if (! skipMisc (false))
                        return false;
                }
                juce::String childTag;
                bool childEmpty = false;
                Value child;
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
            return empty || closeTag (tag);
        }

        juce::String body;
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
        return false;
    }

    const char* p;
    const char* end;
    int values = 0;
};

//==============================================================================
class BinaryReader
{
public:
    BinaryReader (const juce::uint8* data, size_t size) : b (data), n (size), budget (2 * (juce::uint64) size + 1024) {}

    bool run (Value& out)
    {
        if (n < 8 + 32 || std::memcmp (b, "bplist0", 7) != 0)
            return false;
        const auto* t = b + n - 32;
        offsetSize = t[6];
        refSize = t[7];
        count = be (t + 8, 8);
        const auto top = be (t + 16, 8);
        tableAt = be (t + 24, 8);
        if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8)
            return false;
        if (count == 0 || count > n || top >= count || tableAt < 8 || tableAt > n - 32)
            return false;
        if (count * offsetSize > n - 32 - tableAt)
            return false;
        return object (top, out, 1);
    }

private:
    static juce::uint64 be (const juce::uint8* p, int bytes)
    {
        juce::uint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | p[i];
        return v;
    }

    // Bytes [at, at + length) lie within the object area.
    bool fits (juce::uint64 at, juce::uint64 length) const { return at <= tableAt && length <= tableAt - at; }

    bool intObject (juce::uint64 at, juce::uint64& value, juce::uint64& next) const
    {
        if (! fits (at, 1) || (b[at] >> 4) != 0x1)
            return false;
        const int bytes = 1 << (b[at] & 0x0f);
        if (bytes > 16 || ! fits (at + 1, (juce::uint64) bytes))
            return false;
        // 16-byte integers keep their low 64 bits.
        value = be (b + at + 1 + (bytes == 16 ? 8 : 0), bytes == 16 ? 8 : bytes);
        next = at + 1 + (juce::uint64) bytes;
        return true;
    }

    // The element count of a marker: in its low nibble, or an integer object after it.
    bool length (juce::uint64 at, juce::uint64& len, juce::uint64& start) const
    {
        const int low = b[at] & 0x0f;
        if (low != 0x0f)
        {
            len = (juce::uint64) low;
            start = at + 1;
            return true;
        }
        return intObject (at + 1, len, start) && len <= n;
    }

    bool spend (juce::uint64 bytes)
    {
        if (bytes > budget)
            return false;
        budget -= bytes;
        return true;
    }

    bool ref (juce::uint64 at, juce::uint64& index) const
    {
        index = be (b + at, refSize);
        return index < count;
    }

    bool object (juce::uint64 index, Value& out, int depth)
    {
        if (depth > kMaxDepth || ++values > kMaxValues)
            return false;
        const auto at = be (b + tableAt + index * offsetSize, offsetSize);
        if (at < 8 || ! fits (at, 1))
            return false;
        const int marker = b[at];
        const int high = marker >> 4, low = marker & 0x0f;

        switch (high)
        {
            case 0x0:
                if (marker != 0x08 && marker != 0x09)
                    return false;
                out = Value::ofBool (marker == 0x09);
                return true;
            case 0x1:
            {
                juce::uint64 v, next;
                if (! intObject (at, v, next))
                    return false;
                const int bytes = 1 << low;
                // 1, 2 and 4 bytes are unsigned, 8 and more signed.
                out = Value::ofInteger (bytes >= 8 ? (juce::int64) v : (juce::int64) (v & 0xffffffffu));
                return true;
            }
            case 0x2:
            case 0x3:
            {
                if (high == 0x3 && marker != 0x33)
                    return false;
                const int bytes = high == 0x3 ? 8 : 1 << low;
                if ((bytes != 4 && bytes != 8) || ! fits (at + 1, (juce::uint64) bytes))
                    return false;
                const auto bits = be (b + at + 1, bytes);
                double d;
                if (bytes == 4)
                {
                    const auto small = (juce::uint32) bits;
                    float f;
                    std::memcpy (&f, &small, 4);
                    d = f;
                }
                else
                {
                    std::memcpy (&d, &bits, 8);
                }
                out = high == 0x3 ? Value::ofDate (d) : Value::ofReal (d);
                return true;
            }
            case 0x4:
            case 0x5:
            case 0x6:
            {
                juce::uint64 len, start;
                if (! length (at, len, start))
                    return false;
                const auto bytes = high == 0x6 ? 2 * len : len;
                if (! fits (start, bytes) || ! spend (bytes))
                    return false;
                if (high == 0x4)
                {
                    out = Value::ofData (juce::MemoryBlock (b + start, (size_t) bytes));
                }
                else if (high == 0x5)
                {
                    juce::String text;
                    if (! utf8Text ((const char*) b + start, (size_t) bytes, text))
                        return false;
                    out = Value::ofString (text);
                }
                else
                {
                    std::vector<juce::CharPointer_UTF16::CharType> units ((size_t) len + 1, 0);
                    for (juce::uint64 i = 0; i < len; ++i)
                        units[(size_t) i] = (juce::CharPointer_UTF16::CharType) be (b + start + 2 * i, 2);
                    out = Value::ofString (juce::String (juce::CharPointer_UTF16 (units.data())));
                }
                return true;
            }
            case 0x8:
            {
                const int bytes = low + 1;
                if (bytes > 8 || ! fits (at + 1, (juce::uint64) bytes))
                    return false;
                out = Value::ofUid ((juce::int64) be (b + at + 1, bytes));
                return true;
            }
            case 0xA:
            case 0xD:
            {
                juce::uint64 len, start;
                if (! length (at, len, start))
                    return false;
                const juce::uint64 refs = high == 0xD ? 2 * len : len;
                if (refs > n || ! fits (start, refs * refSize))
                    return false;
                out = high == 0xD ? Value::dict() : Value::array();
                DictFill fill (out);
                for (juce::uint64 i = 0; i < len; ++i)
                {
                    juce::uint64 first, second;
                    Value v;
                    if (! ref (start + i * refSize, first) || ! object (first, v, depth + 1))
                        return false;
                    if (high == 0xA)
                    {
                        out.items.push_back (std::move (v));
                        continue;
                    }
                    // A dictionary holds its key refs first, then its value refs.
                    Value value;
                    if (v.type != Value::Type::string || ! ref (start + (len + i) * refSize, second)
                        || ! object (second, value, depth + 1))
                        return false;
                    fill.add (v.text, std::move (value));
                }
                return true;
            }
            default:
                return false;
        }
    }

    const juce::uint8* b;
    juce::uint64 n;
    juce::uint64 budget;
    int offsetSize = 0, refSize = 0;
    juce::uint64 count = 0, tableAt = 0;
    int values = 0;
};

//==============================================================================
void appendText (juce::MemoryOutputStream& out, const juce::String& s) { out.write (s.toRawUTF8(), s.getNumBytesAsUTF8()); }

juce::String escaped (const juce::String& s)
{
    return s.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;");
}

void indents (juce::MemoryOutputStream& out, int indent)
{
    for (int i = 0; i < indent; ++i)
        out.writeByte ('\t');
}

juce::String realText (double d)
{
    if (std::isnan (d))
        return "nan";
    if (std::isinf (d))
        return d > 0 ? "+infinity" : "-infinity";
    char text[40];
    std::snprintf (text, sizeof (text), "%.17g", d);
    return text;
}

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
            const auto text = juce::Base64::toBase64 (v.bytes.getData(), v.bytes.getSize());
            appendText (out, "<data>\n");
            indents (out, indent);
            int at = 0;
            for (; text.length() - at >= line; at += line)
            {
                appendText (out, text.substring (at, at + line) + "\n");
                indents (out, indent);
            }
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

//==============================================================================
class BinaryWriter
{
public:
    juce::MemoryBlock run (const Value& top)
    {
        total = countObjects (top);
        refSize = total < 0x100 ? 1 : total < 0x10000 ? 2 : 4;
        objects.resize ((size_t) total);
        int next = 0;
        flatten (top, next);

        juce::MemoryOutputStream out;
        out.write ("bplist00", 8);
        std::vector<juce::uint64> offsets;
        for (const auto& o : objects)
        {
            offsets.push_back ((juce::uint64) out.getPosition());
            out.write (o.getData(), o.getSize());
        }
        const auto tableAt = (juce::uint64) out.getPosition();
        const int offsetSize = tableAt < 0x100 ? 1 : tableAt < 0x10000 ? 2 : tableAt < 0x100000000ull ? 4 : 8;
        for (auto o : offsets)
            be (out, o, offsetSize);
        for (int i = 0; i < 6; ++i)
            out.writeByte (0);
        out.writeByte ((char) offsetSize);
        out.writeByte ((char) refSize);
        be (out, (juce::uint64) total, 8);
        be (out, 0, 8);
        be (out, tableAt, 8);
        return out.getMemoryBlock();
    }

private:
    static void be (juce::MemoryOutputStream& out, juce::uint64 v, int bytes)
    {
        for (int i = bytes - 1; i >= 0; --i)
            out.writeByte ((char) ((v >> (8 * i)) & 0xff));
    }

    static int countObjects (const Value& v)
    {
        int c = 1;
        for (const auto& item : v.items)
            c += countObjects (item);
        for (const auto& e : v.entries)
            c += 1 + countObjects (e.second);
        return c;
    }

    static void intBody (juce::MemoryOutputStream& out, juce::int64 i)
    {
        const auto u = (juce::uint64) i;
        if (i < 0 || u >= 0x100000000ull) { out.writeByte (0x13); be (out, u, 8); }
        else if (u >= 0x10000) { out.writeByte (0x12); be (out, u, 4); }
        else if (u >= 0x100) { out.writeByte (0x11); be (out, u, 2); }
        else { out.writeByte (0x10); be (out, u, 1); }
    }

    static void marker (juce::MemoryOutputStream& out, int high, size_t count)
    {
        if (count < 15)
        {
            out.writeByte ((char) ((high << 4) | (int) count));
            return;
        }
        out.writeByte ((char) ((high << 4) | 0x0f));
        intBody (out, (juce::int64) count);
    }

    static juce::MemoryBlock stringObject (const juce::String& s)
    {
        juce::MemoryOutputStream out;
        bool ascii = true;
        for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
            ascii = ascii && *p < 128;
        if (ascii)
        {
            marker (out, 0x5, (size_t) s.length());
            out.write (s.toRawUTF8(), (size_t) s.length());
        }
        else
        {
            // Counted in UTF-16 units: a character past the first plane takes two.
            const auto units = s.toUTF16();
            const auto* u = units.getAddress();
            size_t count = 0;
            while (u[count] != 0)
                ++count;
            marker (out, 0x6, count);
            for (size_t i = 0; i < count; ++i)
                be (out, (juce::uint16) u[i], 2);
        }
        return out.getMemoryBlock();
    }

    int flatten (const Value& v, int& next)
    {
        const int self = next++;
        juce::MemoryOutputStream out;
        switch (v.type)
        {
            case Value::Type::string:
                objects[(size_t) self] = stringObject (v.text);
                return self;
            case Value::Type::integer:
                intBody (out, v.integer);
                break;
            case Value::Type::real:
            {
                out.writeByte (0x23);
                juce::uint64 bits;
                std::memcpy (&bits, &v.number, 8);
                be (out, bits, 8);
                break;
            }
            case Value::Type::date:
            {
                out.writeByte (0x33);
                juce::uint64 bits;
                std::memcpy (&bits, &v.number, 8);
                be (out, bits, 8);
                break;
            }
            case Value::Type::boolean:
                out.writeByte (v.flag ? 0x09 : 0x08);
                break;
            case Value::Type::uid:
            {
                const auto u = (juce::uint64) v.integer;
                const int bytes = u < 0x100 ? 1 : u < 0x10000 ? 2 : u < 0x100000000ull ? 4 : 8;
                out.writeByte ((char) (0x80 | (bytes - 1)));
                be (out, u, bytes);
                break;
            }
            case Value::Type::data:
                marker (out, 0x4, v.bytes.getSize());
                out.write (v.bytes.getData(), v.bytes.getSize());
                break;
            case Value::Type::array:
            {
                std::vector<int> refs;
                for (const auto& item : v.items)
                    refs.push_back (flatten (item, next));
                marker (out, 0xA, refs.size());
                for (auto r : refs)
                    be (out, (juce::uint64) r, refSize);
                break;
            }
            case Value::Type::dict:
            {
                std::vector<int> keys, values;
                for (const auto& e : v.entries)
                {
                    keys.push_back (next);
                    objects[(size_t) next++] = stringObject (e.first);
                }
                for (const auto& e : v.entries)
                    values.push_back (flatten (e.second, next));
                marker (out, 0xD, keys.size());
                for (auto r : keys)
                    be (out, (juce::uint64) r, refSize);
                for (auto r : values)
                    be (out, (juce::uint64) r, refSize);
                break;
            }
        }
        objects[(size_t) self] = out.getMemoryBlock();
        return self;
    }

    int total = 0;
    int refSize = 1;
    std::vector<juce::MemoryBlock> objects;
};
} // namespace

bool read (const void* data, size_t size, Value& out)
{
    if (data == nullptr || size == 0)
        return false;
    Value v;
    const auto* bytes = static_cast<const char*> (data);
    const bool ok = size >= 8 && std::memcmp (bytes, "bplist0", 7) == 0
                        ? BinaryReader (reinterpret_cast<const juce::uint8*> (bytes), size).run (v)
                        : XmlReader (bytes, size).run (v);
    if (ok)
        out = std::move (v);
    return ok;
}

bool read (const juce::MemoryBlock& bytes, Value& out) { return read (bytes.getData(), bytes.getSize(), out); }

juce::MemoryBlock writeXml (const Value& v)
{
    juce::MemoryOutputStream out;
    appendText (out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                     "<plist version=\"1.0\">\n");
    writeXmlValue (out, v, 0);
    appendText (out, "</plist>\n");
    return out.getMemoryBlock();
}

juce::MemoryBlock writeBinary (const Value& v) { return BinaryWriter().run (v); }

juce::MemoryBlock toXml (const juce::MemoryBlock& bytes)
{
    Value v;
    if (bytes.isEmpty() || ! read (bytes, v))
        return {};
    return writeXml (v);
}
} // namespace vesk::zanjara::plist
