/*
 * Checks the property list reader and writers in their XML and binary forms. Values are built in
 * memory, written, read back and compared, and hand-made texts and bytes test what the reader
 * accepts and refuses. The refusals rest on one rule: a failed read returns false and leaves the
 * target value as it was, and toXml gives an empty block. The binary lists are built byte by byte,
 * so their offsets and trailers must be kept in step with the objects before them.
 */
#include "export/Plist.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

using namespace vesk::zanjara;
using plist::Value;

namespace
{
juce::String text (const juce::MemoryBlock& b) { return b.toString(); }

// For ordinary text. Going through juce::String isn't suited to bytes that aren't plain ASCII in a
// literal, which is what raw is for.
juce::MemoryBlock bytes (const juce::String& s) { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); }

juce::MemoryBlock raw (const char* s) { return juce::MemoryBlock (s, std::strlen (s)); }

// Every kind a preset can hold.
Value everything()
{
    // Appends the first byte of the int, the low one on a little-endian machine: 0 to 255, then 0
    // to 43. At 300 bytes the length no longer fits into one byte.
    juce::MemoryBlock blob;
    for (int i = 0; i < 300; ++i)
        blob.append (&i, 1);

    auto inner = Value::array();
    // The integers need different widths in the binary form: one byte for 255, four for 65536, and
    // eight for -1 and for 5000000000, which is above 2^32.
    inner.items.push_back (Value::ofInteger (-1));
    inner.items.push_back (Value::ofInteger (255));
    inner.items.push_back (Value::ofInteger (65536));
    inner.items.push_back (Value::ofInteger (5000000000));
    inner.items.push_back (Value::ofReal (0.25));
    inner.items.push_back (Value::ofReal (-1.0e-300));
    inner.items.push_back (Value::ofBool (true));
    inner.items.push_back (Value::ofBool (false));
    inner.items.push_back (Value::dict());
    inner.items.push_back (Value::array());

    auto v = Value::dict();
    v.set ("jucePluginState", Value::ofData (blob));
    v.set ("name", Value::ofString ("VESK NIMRA <&> \"x\""));
    // Text outside ASCII is stored as UTF-16 in the binary form, and the last character needs a
    // surrogate pair there.
    v.set ("unicode", Value::ofString (juce::CharPointer_UTF8 ("agua \xc3\xb1 \xe2\x86\x92 \xf0\x9f\x8c\x8a")));
    v.set ("empty", Value::ofString (""));
    v.set ("noData", Value::ofData ({}));
    // Whole seconds, because a date in the XML form has no fractions and would not come back equal
    // otherwise.
    v.set ("when", Value::ofDate (789456123.0));
    v.set ("type", Value::ofInteger (1635085685));
    v.set ("list", inner);
    // XML property lists have no element for a uid, so the XML form has to mark it in a way that
    // reads back as a uid and not as a plain integer.
    v.set ("uid", Value::ofUid (7));
    for (int i = 0; i < 20; ++i)   // past 15 entries: counts written after the marker
        v.set ("k" + juce::String (i), Value::ofInteger (i));
    return v;
}
} // namespace

// The keys are added out of order and XML writes them sorted, so the comparison can't depend on
// the order of insertion. toXml is given both forms, since it must also accept a list that is XML
// already.
TEST (Plist, RoundTripsInBothForms)
{
    const auto v = everything();
    for (const auto& form : { plist::writeXml (v), plist::writeBinary (v) })
    {
        Value back;
        ASSERT_TRUE (plist::read (form, back));
        EXPECT_TRUE (back == v);
        // And through the other form again.
        Value again;
        ASSERT_TRUE (plist::read (plist::writeBinary (back), again));
        EXPECT_TRUE (again == v);
        ASSERT_TRUE (plist::read (plist::toXml (form), again));
        EXPECT_TRUE (again == v);
    }
    EXPECT_TRUE (text (plist::writeBinary (v)).startsWith ("bplist00"));
}

TEST (Plist, WritesXmlTheWayCoreFoundationDoes)
{
    auto v = Value::dict();
    v.set ("version", Value::ofInteger (3));
    // 60 zero bytes make 60 / 3 * 4 = 80 letters A without padding, split into lines of 68 and 12
    // below.
    v.set ("data", Value::ofData (juce::MemoryBlock (60, true)));
    v.set ("name", Value::ofString ("A&B"));
    v.set ("on", Value::ofBool (true));
    v.set ("list", Value::array());

    // Compared to the last character. The keys come out sorted, though version was set first, and
    // the empty array is a single closed tag.
    const juce::String expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                  "<plist version=\"1.0\">\n"
                                  "<dict>\n"
                                  "\t<key>data</key>\n"
                                  "\t<data>\n"
                                  "\t" + juce::String::repeatedString ("A", 68) + "\n"   // 76 less 8 for the indent
                                  "\t" + juce::String::repeatedString ("A", 12) + "\n"
                                  "\t</data>\n"
                                  "\t<key>list</key>\n"
                                  "\t<array/>\n"
                                  "\t<key>name</key>\n"
                                  "\t<string>A&amp;B</string>\n"
                                  "\t<key>on</key>\n"
                                  "\t<true/>\n"
                                  "\t<key>version</key>\n"
                                  "\t<integer>3</integer>\n"
                                  "</dict>\n"
                                  "</plist>\n";
    EXPECT_EQ (text (plist::writeXml (v)), expected);
}

// Puts in what this writer doesn't produce but others may: a byte order mark, a doctype with its
// own entities, comments, character references, CDATA, a hexadecimal integer and spaces within the
// data.
TEST (Plist, ReadsXmlAsOthersWriteIt)
{
    // Needs raw, so that the three bytes of the byte order mark arrive unchanged.
    const auto xml = raw ("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<!DOCTYPE plist [ <!ENTITY x \"y\"> ]>\n"
                                   "<!-- a comment -->\n"
                                   "<plist version=\"1.0\"><dict>\n"
                                   "  <key>a</key><string>one &lt;two&gt; &#x41;&#66;<![CDATA[<raw>]]></string>\n"
                                   "  <key>b</key><data>  AQID\n  BA== </data>\n"
                                   "  <key>c</key><integer>-0x10</integer>\n"
                                   "  <key>d</key><real>nan</real>\n"
                                   "  <key>e</key><date>2001-01-02T00:00:01Z</date>\n"
                                   "  <key>a</key><false></false>\n"
                                   "  <key>f</key><string/>\n"
                                   "</dict></plist>\n");
    Value v;
    ASSERT_TRUE (plist::read (xml, v));
    ASSERT_EQ (v.type, Value::Type::dict);
    EXPECT_EQ (v.entries.size(), 6u);   // "a" once: the later replaces the earlier
    EXPECT_TRUE (*v.find ("a") == Value::ofBool (false));
    const unsigned char b[] = { 1, 2, 3, 4 };
    EXPECT_TRUE (*v.find ("b") == Value::ofData (juce::MemoryBlock (b, 4)));
    EXPECT_EQ (v.find ("c")->integer, -16);
    // A nan is unequal even to itself, so it can't be compared with an expected number.
    EXPECT_TRUE (std::isnan (v.find ("d")->number));
    // Dates count seconds from the start of 2001 in UTC: one day and one second is 86400 + 1.
    EXPECT_EQ (v.find ("e")->number, 86401.0);
    EXPECT_EQ (v.find ("f")->text, "");

    // The first "a" above was replaced, so its text is read again alone to check the escapes.
    Value s;
    ASSERT_TRUE (plist::read (bytes ("<plist><string>one &lt;two&gt; &#x41;&#66;<![CDATA[<raw>]]></string></plist>"), s));
    EXPECT_EQ (s.text, "one <two> AB<raw>");
}

TEST (Plist, RefusesWhatIsNoPropertyList)
{
    // Five levels beyond the limit, which keeps a reader that calls itself from using up the
    // stack.
    juce::String deep;
    for (int i = 0; i < plist::kMaxDepth + 5; ++i)
        deep << "<array>";
    for (int i = 0; i < plist::kMaxDepth + 5; ++i)
        deep << "</array>";

    const juce::StringArray xmlCases {
        "",
        "not xml at all",
        "<plist><dict><key>a</key></dict></plist>",           // a key without a value
        "<plist><dict><string>x</string></dict></plist>",      // a value without a key
        "<plist><integer>12x</integer></plist>",
        "<plist><date>yesterday</date></plist>",
        "<plist><string>&unknown;</string></plist>",
        "<plist><string>open",
        "<plist><blob/></plist>",
        "<plist><true/></plist> trailing",
        deep,
    };
    for (const auto& c : xmlCases)
    {
        SCOPED_TRACE (c.substring (0, 60));
        // Starts with a known text, so that a reader which changes its target before failing is
        // noticed.
        Value v = Value::ofString ("untouched");
        EXPECT_FALSE (plist::read (bytes (c), v));
        EXPECT_EQ (v.text, "untouched");
        EXPECT_TRUE (plist::toXml (bytes (c)).isEmpty());
    }
    EXPECT_TRUE (plist::toXml ({}).isEmpty());
}

TEST (Plist, RefusesHostileBinaryLists)
{
    const auto good = plist::writeBinary (everything());
    Value v;
    ASSERT_TRUE (plist::read (good, v));

    // Every truncation and every single-byte change either reads or is refused: never a crash.
    for (size_t cut = 0; cut < good.getSize(); cut += 7)
        plist::read (good.getData(), cut, v);
    // A new copy is taken on each pass, so only one byte differs from the good list. The result
    // isn't checked: a changed byte inside a string or number can still give a readable list.
    for (size_t i = 0; i < good.getSize(); ++i)
    {
        auto bad = good;
        static_cast<juce::uint8*> (bad.getData())[i] ^= 0xff;
        plist::read (bad, v);
    }

    // An array that holds itself: refused at the depth limit.
    {
        juce::MemoryOutputStream out;
        out.write ("bplist00", 8);
        // A1 is the marker for an array of one, and the 00 after it is the reference to object 0,
        // the array itself.
        const juce::uint8 array[] = { 0xA1, 0x00 };   // object 0: [object 0]
        out.write (array, 2);
        const juce::uint8 table[] = { 8 };
        out.write (table, 1);
        juce::uint8 trailer[32] = {};
        // Bytes 6 and 7 are the sizes of an offset and of a reference. The fields after them are
        // eight bytes each with the highest byte first, so small numbers go into bytes 15 and 31.
        // The top object stays 0. The table starts at 10, after the 8 header bytes and the 2 of
        // the array.
        trailer[6] = 1;
        trailer[7] = 1;
        trailer[15] = 1;      // one object
        trailer[31] = 10;     // the table's offset
        out.write (trailer, 32);
        EXPECT_FALSE (plist::read (out.getMemoryBlock(), v));
    }

    // Arrays of fourteen refs to the next array, fifteen deep, over one integer: 14^15 values
    // if expanded, refused by the value budget instead.
    {
        juce::MemoryOutputStream out;
        out.write ("bplist00", 8);
        constexpr int arrays = 15;
        for (int i = 0; i < arrays; ++i)
        {
            // AE is an array of 14, the most that fits into the marker: a low half of F would mean
            // that the count follows separately.
            out.writeByte ((char) 0xAE);
            for (int k = 0; k < 14; ++k)
                out.writeByte ((char) (i + 1));
        }
        out.writeByte (0x10);
        out.writeByte (5);
        const auto tableAt = out.getPosition();
        for (int i = 0; i <= arrays; ++i)
            out.writeByte ((char) (8 + 15 * i));
        juce::uint8 trailer[32] = {};
        trailer[6] = 1;
        trailer[7] = 1;
        trailer[15] = arrays + 1;
        trailer[31] = (juce::uint8) tableAt;
        out.write (trailer, 32);
        EXPECT_FALSE (plist::read (out.getMemoryBlock(), v));
    }
}
