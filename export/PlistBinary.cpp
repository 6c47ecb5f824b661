/*
 * Converts between the binary property-list form and a tree of values. The reader checks the
 * 32-byte trailer, then starts at the top object and follows references through the offset table,
 * building each value as it returns from the recursion. One object may be referred to many times,
 * so depth, number of values and copied bytes are all limited across the whole read. The writer
 * counts the objects first, because that fixes the width of a reference, then numbers and encodes
 * them in one walk. Header, objects, offset table and trailer are put together last.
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

//==============================================================================
class BinaryReader
{
public:
    // The budget limits the string and data bytes copied out, not the file size: 1000 bytes of
    // input allow 3024. Without it, many references to one long string would multiply its size in
    // memory.
    BinaryReader (const juce::uint8* data, size_t size) : b (data), n (size), budget (2 * (juce::uint64) size + 1024) {}

    bool run (Value& out)
    {
        // Room for the 8-byte header and the 32-byte trailer; with less, the trailer pointer below
        // would reach into the header or before the data.
        if (n < 8 + 32 || std::memcmp (b, "bplist0", 7) != 0)
            return false;
        // Within the trailer, byte 6 holds the offset width, byte 7 the reference width, and three
        // 8-byte numbers follow. The first six bytes are ignored.
        const auto* t = b + n - 32;
        offsetSize = t[6];
        refSize = t[7];
        count = be (t + 8, 8);
        const auto top = be (t + 16, 8);
        tableAt = be (t + 24, 8);
        if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8)
            return false;
        // Keeping count at or below n means count * offsetSize cannot overflow, and tableAt <= n -
        // 32 keeps the subtraction in the next check from wrapping.
        if (count == 0 || count > n || top >= count || tableAt < 8 || tableAt > n - 32)
            return false;
        // The offset table must end before the trailer. The lookup in object relies on this and
        // does not check again.
        if (count * offsetSize > n - 32 - tableAt)
            return false;
        return object (top, out, 1);
    }

private:
    // Big-endian: the bytes 0x01 0x2C give 300. There are no bounds checks here, so callers must
    // have checked the range first.
    static juce::uint64 be (const juce::uint8* p, int bytes)
    {
        juce::uint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | p[i];
        return v;
    }

    // Bytes [at, at + length) lie within the object area.
    bool fits (juce::uint64 at, juce::uint64 length) const { return at <= tableAt && length <= tableAt - at; }

    // Serves integer values and the long form of element counts alike; next is the position just
    // past the integer.
    bool intObject (juce::uint64 at, juce::uint64& value, juce::uint64& next) const
    {
        if (! fits (at, 1) || (b[at] >> 4) != 0x1)
            return false;
        // The low nibble is a power of two: marker 0x12 means 1 << 2, four bytes.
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
        // A count above the file size is refused, which also keeps the later doubling of the count
        // from overflowing.
        return intObject (at + 1, len, start) && len <= n;
    }

    // The comparison comes before the subtraction because budget is unsigned and would wrap round
    // to a huge allowance.
    bool spend (juce::uint64 bytes)
    {
        if (bytes > budget)
            return false;
        budget -= bytes;
        return true;
    }

    // Checks the index but not the position; object has already made sure that the whole run of
    // references fits.
    bool ref (juce::uint64 at, juce::uint64& index) const
    {
        index = be (b + at, refSize);
        return index < count;
    }

    // Decodes one object, calling itself for what a container refers to. The index must be below
    // count, as run and ref ensure. On failure out may be half filled.
    bool object (juce::uint64 index, Value& out, int depth)
    {
        // Each visit counts, even to an object seen before. An array that contains itself is
        // stopped here by its depth.
        if (depth > kMaxDepth || ++values > kMaxValues)
            return false;
        const auto at = be (b + tableAt + index * offsetSize, offsetSize);
        // Objects cannot start inside the 8-byte header or at or past the offset table.
        if (at < 8 || ! fits (at, 1))
            return false;
        const int marker = b[at];
        const int high = marker >> 4, low = marker & 0x0f;

        switch (high)
        {
            case 0x0:
                // Of this group just the two booleans are accepted; a null or fill marker fails
                // the read.
                if (marker != 0x08 && marker != 0x09)
                    return false;
                out = Value::ofBool (marker == 0x09);
                return true;
            case 0x1:
            {
                // The width decides the sign: 0x10 0xFF reads as 255, while eight bytes of 0xFF
                // read as -1.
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
                // A date has a single legal marker, 0x33, an 8-byte double; the nibble is not free
                // as it is for reals.
                if (high == 0x3 && marker != 0x33)
                    return false;
                const int bytes = high == 0x3 ? 8 : 1 << low;
                if ((bytes != 4 && bytes != 8) || ! fits (at + 1, (juce::uint64) bytes))
                    return false;
                const auto bits = be (b + at + 1, bytes);
                double d;
                if (bytes == 4)
                {
                    // Narrowed to 32 bits before the copy, so that memcpy takes the float's own
                    // bits whatever the byte order of the host.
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
                // The marker of a UTF-16 string counts units, not bytes: a count of 5 covers 10
                // bytes.
                const auto bytes = high == 0x6 ? 2 * len : len;
                // The range is checked before the budget is charged, and both before any copy is
                // made.
                if (! fits (start, bytes) || ! spend (bytes))
                    return false;
                if (high == 0x4)
                {
                    out = Value::ofData (juce::MemoryBlock (b + start, (size_t) bytes));
                }
                else if (high == 0x5)
                {
                    juce::String text;
                    // Marker 0x5 is the ASCII form, but bytes above 0x7F pass as well if they make
                    // up well-formed UTF-8.
                    if (! utf8Text ((const char*) b + start, (size_t) bytes, text))
                        return false;
                    out = Value::ofString (text);
                }
                else
                {
                    // One unit more than the text needs, left at zero, because the JUCE pointer
                    // reads up to a terminator.
                    std::vector<juce::CharPointer_UTF16::CharType> units ((size_t) len + 1, 0);
                    for (juce::uint64 i = 0; i < len; ++i)
                        units[(size_t) i] = (juce::CharPointer_UTF16::CharType) be (b + start + 2 * i, 2);
                    out = Value::ofString (juce::String (juce::CharPointer_UTF16 (units.data())));
                }
                return true;
            }
            case 0x8:
            {
                // The width is the low nibble plus one, not a power of two: 0x83 means four bytes.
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
                // Limiting refs to n first keeps refs * refSize from overflowing, since refSize is
                // at most 8.
                if (refs > n || ! fits (start, refs * refSize))
                    return false;
                out = high == 0xD ? Value::dict() : Value::array();
                // Holds a reference to out, so out must already be the dictionary at this point.
                // For an array it stays unused.
                DictFill fill (out);
                for (juce::uint64 i = 0; i < len; ++i)
                {
                    juce::uint64 first, second;
                    Value v;
                    // For an array this is the item itself, for a dictionary the key of entry i.
                    if (! ref (start + i * refSize, first) || ! object (first, v, depth + 1))
                        return false;
                    if (high == 0xA)
                    {
                        out.items.push_back (std::move (v));
                        continue;
                    }
                    // A dictionary holds its key refs first, then its value refs.
                    Value value;
                    // Keys must be strings. With two entries and one-byte references, the keys sit
                    // at start and start + 1, their values at start + 2 and start + 3.
                    if (v.type != Value::Type::string || ! ref (start + (len + i) * refSize, second)
                        || ! object (second, value, depth + 1))
                        return false;
                    fill.add (v.text, std::move (value));
                }
                return true;
            }
            // An object kind not handled above fails the whole read rather than being dropped from
            // its container.
            default:
                return false;
        }
    }

    // Borrowed, not copied: the bytes must outlive the reader.
    const juce::uint8* b;
    juce::uint64 n;
    juce::uint64 budget;
    int offsetSize = 0, refSize = 0;
    juce::uint64 count = 0, tableAt = 0;
    // Runs over the whole read and is never reset, so it limits the tree and not one container.
    int values = 0;
};

//==============================================================================
class BinaryWriter
{
public:
    juce::MemoryBlock run (const Value& top)
    {
        // Must come before flatten, which writes references with refSize and stores into objects
        // by index without growing it.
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
            // The position in the stream is the offset itself, because the header is already
            // written; the first object lies at 8.
            offsets.push_back ((juce::uint64) out.getPosition());
            out.write (o.getData(), o.getSize());
        }
        const auto tableAt = (juce::uint64) out.getPosition();
        // Every object starts before the table, so a width that holds tableAt holds all the
        // offsets too.
        const int offsetSize = tableAt < 0x100 ? 1 : tableAt < 0x10000 ? 2 : tableAt < 0x100000000ull ? 4 : 8;
        for (auto o : offsets)
            be (out, o, offsetSize);
        // Six filler bytes, so that the two widths land on bytes 6 and 7 of the trailer, where the
        // reader looks for them.
        for (int i = 0; i < 6; ++i)
            out.writeByte (0);
        out.writeByte ((char) offsetSize);
        out.writeByte ((char) refSize);
        be (out, (juce::uint64) total, 8);
        // The top object is number 0, since flatten numbers a value before its children.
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

    // Must agree with the numbering in flatten: a dictionary with two integer entries counts 1 + 2
    // + 2 = 5, each key being an object of its own.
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
        // Negative numbers take eight bytes whatever their size, because the shorter widths are
        // read as unsigned. 300 becomes 0x11 0x01 0x2C.
        if (i < 0 || u >= 0x100000000ull) { out.writeByte (0x13); be (out, u, 8); }
        else if (u >= 0x10000) { out.writeByte (0x12); be (out, u, 4); }
        else if (u >= 0x100) { out.writeByte (0x11); be (out, u, 2); }
        else { out.writeByte (0x10); be (out, u, 1); }
    }

    static void marker (juce::MemoryOutputStream& out, int high, size_t count)
    {
        // A nibble of 15 announces a separate integer, so 15 itself needs the long form. A string
        // of 20 characters starts 0x5F 0x10 0x14.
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
            // For pure ASCII the number of characters equals the number of bytes, so length serves
            // as both. An empty string ends up here as well.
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

    // Encodes v into its slot and returns its number. Children get their own slots and streams, so
    // the parent's body holds just their numbers. Equal values are not shared; each becomes an
    // object.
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
                // As unsigned, a negative uid falls into the eight-byte case. The marker stores
                // the width less one, so four bytes give 0x83.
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
                // The children are numbered first, since their numbers make up the body of the
                // array.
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
                // All keys are numbered before any value: in a top-level dictionary with two
                // entries the keys are 1 and 2, and the values start at 3.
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

bool detail::readBinary (const juce::uint8* data, size_t size, Value& out) { return BinaryReader (data, size).run (out); }

juce::MemoryBlock writeBinary (const Value& v) { return BinaryWriter().run (v); }
} // namespace vesk::zanjara::plist
