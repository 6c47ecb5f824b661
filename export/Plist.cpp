/*
 * Builds, looks up and compares property-list values, and picks the parser for raw bytes. A Value
 * is a type tag plus one field per kind, and the factories fill just the field that their tag
 * selects. Reading looks at the first bytes to choose the binary or the XML parser, and hands the
 * result over once the whole list has parsed. Conversion to XML is that read followed by the XML
 * writer.
 */
#include "PlistParts.h"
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

// The pointer leads into entries, so it goes stale once set appends a new key and the vector
// grows.
const Value* Value::find (const juce::String& key) const
{
    for (const auto& [k, v] : entries)
        if (k == key)
            return &v;
    return nullptr;
}

// A key already present keeps its position; a new one goes to the end.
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
            // The empty case is settled first, so memcmp never gets the null pointer of an empty
            // block.
            return bytes.getSize() == o.bytes.getSize()
                && (bytes.isEmpty() || std::memcmp (bytes.getData(), o.bytes.getData(), bytes.getSize()) == 0);
        case Type::integer:
        case Type::uid:     return integer == o.integer;
        case Type::real:
        // NaN counts as equal to NaN here; otherwise a list holding one would differ from its own
        // copy.
        case Type::date:    return number == o.number || (std::isnan (number) && std::isnan (o.number));
        case Type::boolean: return flag == o.flag;
        case Type::array:   return items == o.items;
        case Type::dict:
        {
            if (entries.size() != o.entries.size())
                return false;
            // Order does not matter: with equal sizes, each key is looked up by name on the other
            // side.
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

namespace detail
{
bool utf8Text (const char* data, size_t size, juce::String& out)
{
    const auto* p = reinterpret_cast<const juce::uint8*> (data);
    for (size_t i = 0; i < size;)
    {
        const auto c = p[i];
        // The lead byte tells how many continuation bytes follow: 0xE2 >> 4 is 0xE, so two. A
        // stray continuation byte gives -1.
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
} // namespace detail

bool read (const void* data, size_t size, Value& out)
{
    if (data == nullptr || size == 0)
        return false;
    Value v;
    const auto* bytes = static_cast<const char*> (data);
    // Seven characters are compared, so the last version digit of the header may vary.
    const bool ok = size >= 8 && std::memcmp (bytes, "bplist0", 7) == 0
                        ? detail::readBinary (reinterpret_cast<const juce::uint8*> (bytes), size, v)
                        : detail::readXml (bytes, size, v);
    if (ok)
        out = std::move (v);
    return ok;
}

bool read (const juce::MemoryBlock& bytes, Value& out) { return read (bytes.getData(), bytes.getSize(), out); }

juce::MemoryBlock toXml (const juce::MemoryBlock& bytes)
{
    Value v;
    if (bytes.isEmpty() || ! read (bytes, v))
        return {};
    return writeXml (v);
}
} // namespace vesk::zanjara::plist
