/*
 * Feeds damaged, oversized and merely unusual rigs to the engine, as files and as host state, and
 * checks which are refused and which open. The fixture loads a small valid rig first, so a refusal
 * can be measured: tree, undo history and current file must match a snapshot taken before.
 * Accepted input is judged by the name it leaves in the tree, by a second save and load, or by
 * what reaches the clock and the audio buffer.
 */
#include "engine/Engine.h"
#include "engine/Rig.h"
#include "engine/XmlRead.h"
#include "support/TestDoubles.h"
#include <gtest/gtest.h>
#include <cmath>

namespace rig = vesk::zanjara::rig;

namespace
{
// Builds a chain of single children in which the root counts as level 1: depth 3 gives RIG holding
// N holding N. A depth of 1 or less gives the bare root.
juce::String nested (int depth)
{
    std::string s = "<RIG>";
    for (int i = 1; i < depth; ++i)
        s += "<N>";
    for (int i = 1; i < depth; ++i)
        s += "</N>";
    return juce::String (s + "</RIG>");
}

struct RigBadInput : public ::testing::Test
{
    juce::TemporaryFile folder;
    vesk::test::TestMaker maker;
    vesk::test::TestPortHub hub;
    vesk::zanjara::Engine engine { maker, hub };
    juce::File base;

    void SetUp() override
    {
        ASSERT_TRUE (folder.getFile().createDirectory());
        base = write ("base.zanjara", "<RIG name=\"BASE\" tempo=\"100\"><FIELDS/><GATES/><PORTS/><LEARN/></RIG>");
        juce::String error;
        ASSERT_TRUE (engine.loadRig (base, error));
    }
    void TearDown() override { folder.getFile().deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::String& text) const
    {
        auto f = folder.getFile().getChildFile (name);
        // No byte order mark and no line end conversion, so the file holds the text as the case
        // spells it.
        EXPECT_TRUE (f.replaceWithText (text, false, false, nullptr));
        return f;
    }

    // For content that is not valid UTF-8 or holds zero bytes, which a juce::String would not
    // carry to the disk unchanged.
    juce::File writeBytes (const juce::String& name, const void* data, size_t size) const
    {
        auto f = folder.getFile().getChildFile (name);
        EXPECT_TRUE (f.replaceWithData (data, size));
        return f;
    }

    // Everything a failed load must leave as it was.
    juce::String snapshot() const
    {
        return engine.rigTree.toXmlString() + "|" + engine.undoManager.getUndoDescriptions().joinIntoString (",")
             + "|" + juce::String ((int) engine.undoManager.canRedo()) + "|" + engine.currentFile.getFullPathName();
    }

    // Takes its own snapshot, so a refusal is compared with the state just before it, whatever
    // earlier cases did. The error text is the same for a missing file as for bad XML.
    void expectRefused (const juce::File& file, const juce::String& what)
    {
        const auto before = snapshot();
        juce::String error;
        EXPECT_FALSE (engine.loadRig (file, error)) << what;
        EXPECT_EQ (error, "NOT A RIG FILE") << what;
        EXPECT_EQ (snapshot(), before) << what;
    }
};
} // namespace

TEST_F (RigBadInput, MalformedFilesAreRefusedAndChangeNothing)
{
    const auto valid = juce::String ("<RIG name=\"X\"><FIELDS><FIELD uid=\"0123456789\" product=\"VESK BELL\"/></FIELDS></RIG>");
    // One level past kMaxDepth is the smallest depth that must fail; 200000 levels could exhaust
    // the stack of a recursive parser. The binary attributes state byte counts that their four
    // characters cannot back. The DOCTYPE cases declare entities, whose references could multiply
    // their text or never end.
    const struct { const char* what; juce::String text; } cases[] = {
        { "empty", "" },
        { "blanks", "   \r\n  " },
        { "not xml", "this is not a rig at all" },
        { "declaration only", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" },
        { "truncated", valid.substring (0, valid.length() / 2) },
        { "truncated in a quote", "<RIG name=\"X" },
        { "unclosed root", "<RIG><FIELDS/>" },
        { "wrong root", "<SETTINGS><FIELDS/></SETTINGS>" },
        { "root with a longer name", "<RIGS/>" },
        { "text before the root", "hello <RIG/>" },
        { "no tag name", "< RIG/>" },
        { "unquoted attribute", "<RIG name=X/>" },
        { "attribute without value", "<RIG name/>" },
        { "nested far too deep", nested (200000) },
        { "one level too deep", nested (rig::kMaxDepth + 1) },
        { "too many attributes", "<RIG" + [] { juce::String s; for (int i = 0; i < 300; ++i) s << " a" << i << "=\"1\""; return s; }() + "/>" },
        { "binary attribute claiming 2 GB", "<RIG base64:x=\"2000000000.AAAA\"/>" },
        { "binary attribute with a negative count", "<RIG><FIELDS base64:x=\"-1.AAAA\"/></RIG>" },
        { "entity laughs", "<?xml version=\"1.0\"?><!DOCTYPE RIG [<!ENTITY a \"ha\"><!ENTITY b \"&a;&a;&a;&a;\">]><RIG name=\"&b;\"/>" },
        { "self-referring entity", "<!DOCTYPE RIG [<!ENTITY a \"&a;\">]><RIG name=\"&a;\"/>" },
        { "unterminated comment", "<RIG><!-- </RIG>" },
        { "instruction inside a tag", "<RIG <?x?> name=\"A\"/>" },
        { "unterminated instruction", "<?xml version=\"1.0\" <RIG/>" },
        { "close tag without end", "<RIG></RIG" },
    };
    for (const auto& c : cases)
        expectRefused (write ("bad.zanjara", c.text), c.what);

    // Written as bytes because the leading zero would end a string at once.
    const unsigned char junk[] = { 0x00, 0xff, 0x3c, 0x52, 0x49, 0x47, 0x00, 0xfe, 0x80, 0x81, 0x3e, 0xc0 };
    expectRefused (writeBytes ("junk.zanjara", junk, sizeof (junk)), "binary junk");
    expectRefused (folder.getFile().getChildFile ("missing.zanjara"), "missing file");
    expectRefused (folder.getFile(), "a folder");
}

TEST_F (RigBadInput, FilesAboveTheSizeLimitAreRefused)
{
    // Valid XML, only too large: the limit alone refuses it.
    juce::MemoryBlock big;
    big.append ("<RIG/>", 6);
    big.setSize (4097, true);
    // The 4097 - 6 = 4091 added bytes become blanks, which XML allows after the root. Left as
    // zeros, they would give the reader a second cause to refuse the file.
    std::memset (static_cast<char*> (big.getData()) + 6, ' ', big.getSize() - 6);
    const auto file = writeBytes ("big.zanjara", big.getData(), big.getSize());
    // The limit is inclusive: 4097 bytes fail against 4096 and pass against 4097.
    EXPECT_EQ (rig::readXmlFile (file, 4096), nullptr);
    EXPECT_NE (rig::readXmlFile (file, 4097), nullptr);
}

TEST_F (RigBadInput, OtherToolsFormsAndOddTextOpenAndSaveToAFileThatOpensAgain)
{
    const juce::String replaced = juce::String::charToString ((juce::juce_wchar) 0xfffd);
    // The texts are std::string so that broken UTF-8 reaches the file byte for byte. The three
    // surrogate bytes become one replacement character, while the stray ff and c0 become one each.
    // Reference 55296 is hex D800, a surrogate and no character of its own; 65 is A however many
    // zeros lead it.
    const struct { const char* what; std::string text; juce::String name; } cases[] = {
        { "doctype without declarations", "<?xml version=\"1.0\"?><!DOCTYPE RIG><RIG name=\"D\"/>", "D" },
        { "doctype naming an outside file, never read", "<!DOCTYPE RIG SYSTEM \"/etc/passwd\"><RIG name=\"&x;\"/>", "&x;" },
        { "cdata text", "<RIG name=\"C\"><FIELDS><![CDATA[ <N> & ]]></FIELDS></RIG>", "C" },
        { "instruction inside an element", "<RIG name=\"I\"><?x?>text</RIG>", "I" },
        { "unknown entity kept as text", "<RIG name=\"&nope;\"/>", "&nope;" },
        { "entity without its end", "<RIG name=\"&x\"><N a=\";\"/></RIG>", "&x" },
        { "long character reference", "<RIG name=\"&#0000000000065;\"/>", "A" },
        { "surrogate bytes", "<RIG name=\"\xed\xa0\x80\"/>", replaced },
        { "surrogate reference (an older save)", "<RIG name=\"a&#55296;b\"/>", "a" + replaced + "b" },
        { "reference past the last code point", "<RIG name=\"&#x110000;\"/>", replaced },
        { "stray bytes", "<RIG name=\"x\xff\xc0y\"/>", "x" + replaced + replaced + "y" },
        { "entities by the hundred thousand", "<RIG name=\"" + [] { std::string s; for (int i = 0; i < 320000; ++i) s += "&amp;"; return s; }() + "\"/>",
          juce::String::repeatedString ("&", 320000) },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        ASSERT_TRUE (engine.loadRig (writeBytes ("other.zanjara", c.text.data(), c.text.size()), error)) << c.what;
        EXPECT_EQ (engine.rigTree[rig::name].toString(), c.name) << c.what;

        const auto saved = folder.getFile().getChildFile ("saved.zanjara");
        ASSERT_TRUE (engine.saveRig (saved)) << c.what;
        ASSERT_TRUE (engine.loadRig (saved, error)) << c.what;
        // The second load shows that the save escaped the name: &x; kept as text must not turn
        // into an entity on the way back.
        EXPECT_EQ (engine.rigTree[rig::name].toString(), c.name) << c.what;
    }
}

TEST_F (RigBadInput, OddValuesLoadAndReachTheAudioThreadBounded)
{
    // None of these stops the load, but the clock must end up with a finite tempo from 30 to 300.
    // Keep 96.5 last: the check after the loop reads what the final load left.
    const char* tempos[] = { "nan", "NaN", "inf", "-inf", "1e999", "-1e999", "-5", "0", "1e308", "400", "abc", "", "96.5" };
    for (const auto* t : tempos)
    {
        juce::String error;
        ASSERT_TRUE (engine.loadRig (write ("odd.zanjara", juce::String ("<RIG tempo=\"") + t + "\"/>"), error)) << t;
        const double bpm = engine.clock.tempo.load();
        EXPECT_TRUE (std::isfinite (bpm)) << t;
        EXPECT_GE (bpm, 30.0) << t;
        EXPECT_LE (bpm, 300.0) << t;
    }
    EXPECT_DOUBLE_EQ (engine.clock.tempo.load(), 96.5);
}

TEST_F (RigBadInput, AbsurdStatesLoadWithoutHarm)
{
    // The state is only text in the rig; whoever decodes it goes through decodeState.
    const auto text = juce::String ("<RIG><FIELDS>"
                                    "<FIELD uid=\"0123456789\" product=\"VESK BELL\" format=\"VST3\" kind=\"INSTRUMENT\" "
                                    "state=\"2000000000.AAAA\" stateFormat=\"VST3\"/>"
                                    "<FIELD uid=\"1123456789\" product=\"VESK GAIN\" format=\"VST3\" kind=\"EFFECT\" "
                                    "state=\"-1.AAAA\" stateFormat=\"VST3\" level=\"nan\" pan=\"1e999\" on=\"maybe\"/>"
                                    "</FIELDS></RIG>");
    juce::String error;
    EXPECT_TRUE (engine.loadRig (write ("states.zanjara", text), error));
    engine.prepareFor (48000.0);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    engine.processBlock (buffer, midi);
    // A NaN sample fails this too, since a comparison with NaN is false. ASSERT stops at the first
    // bad sample instead of reporting up to 2 * 512 = 1024 of them.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::abs (buffer.getSample (c, i)) <= 2.0f);
}

TEST_F (RigBadInput, PlainXmlFormsStillOpen)
{
    // What follows the root element is ignored, whereas text before it is refused in the malformed
    // list. The references &#x41; and &#66; are hex 41 and decimal 66, which give A and B.
    const struct { const char* what; const char* text; const char* name; } cases[] = {
        { "comments and instructions", "<?xml version=\"1.0\"?>\n<!-- a rig -->\n<RIG name=\"A\"><!-- x --><FIELDS/></RIG>", "A" },
        { "single quotes and entities", "<RIG name='A &amp; B &#x41;&#66; &lt;&gt;&quot;&apos;'/>", "A & B AB <>\"'" },
        { "text between elements", "<RIG name=\"T\">some text &amp; more<FIELDS/></RIG>", "T" },
        { "blanks around equals", "<RIG name = \"E\" />", "E" },
        { "trailing content", "<RIG name=\"R\"/> junk <after/>", "R" },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_TRUE (engine.loadRig (write ("plain.zanjara", c.text), error)) << c.what;
        EXPECT_EQ (engine.rigTree[rig::name].toString(), juce::String::fromUTF8 (c.name)) << c.what;
    }

    // Tests both sides of the limit, for the check alone and for the reader built around the same
    // depth.
    EXPECT_TRUE (rig::safeXml (nested (rig::kMaxDepth)));
    EXPECT_FALSE (rig::safeXml (nested (rig::kMaxDepth + 1)));
    EXPECT_NE (rig::readXml (nested (rig::kMaxDepth)), nullptr);
    EXPECT_EQ (rig::readXml (nested (rig::kMaxDepth + 1)), nullptr);
}

TEST_F (RigBadInput, HostStateIsCheckedLikeAFile)
{
    // setStateInformation() returns nothing, so an unchanged snapshot is the sign of a refusal. It
    // is compared once, after all three states.
    const auto before = snapshot();
    const char* texts[] = { "<RIG base64:x=\"2000000000.AAAA\"/>", "<!DOCTYPE RIG [<!ENTITY a \"&a;\">]><RIG name=\"&a;\"/>" };
    for (const auto* t : texts)
    {
        juce::MemoryBlock block;
        {
            // The inner scope ends the stream before the block is used: its destructor trims the
            // block to the bytes written.
            juce::MemoryOutputStream out (block, false);
            // Follows JUCE's binary XML layout: magic number, text length, text, closing zero.
            // With a valid header the state gets as far as the XML checks instead of failing on
            // the magic number.
            out.writeInt (0x21324356);
            out.writeInt ((int) std::strlen (t));
            out.write (t, std::strlen (t));
            out.writeByte (0);
        }
        engine.setStateInformation (block.getData(), (int) block.getSize());
    }
    auto deep = nested (200000).toStdString();
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) deep.size());
        out.write (deep.data(), deep.size());
    }
    engine.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (snapshot(), before);
}

TEST (RigState, DecodeRefusesCountsItsTextCannotHold)
{
    juce::MemoryBlock original;
    // Takes the lowest byte of i on a little-endian machine, so the block runs from 0 to 255 and
    // then from 0 to 43, covering each byte value.
    for (int i = 0; i < 300; ++i)
        original.append (&i, 1);
    juce::MemoryBlock out;
    ASSERT_TRUE (rig::decodeState (original.toBase64Encoding(), out));
    EXPECT_EQ (out, original);

    ASSERT_TRUE (rig::decodeState (juce::MemoryBlock().toBase64Encoding(), out));
    EXPECT_EQ (out.getSize(), 0u);

    // The text is a byte count, a dot and characters of six bits. Four bytes are 32 bits and need
    // 6 characters, but the 5 given hold 30. 12345678901 is past a 32-bit int, and a blank before
    // the count or a letter after it is refused.
    const char* bad[] = { "", "abc", ".AAAA", "2000000000.AAAA", "-1.AAAA", "4.AAAAA", "12345678901.AAAA", " 3.AAAA", "3x.AAAA" };
    for (const auto* text : bad)
    {
        // Puts a byte in first, so that size 0 afterwards shows the refusal emptied the block.
        out.append ("x", 1);
        EXPECT_FALSE (rig::decodeState (text, out)) << text;
        EXPECT_EQ (out.getSize(), 0u) << text;
    }
    EXPECT_TRUE (rig::decodeState ("3.AAAA", out));   // four characters hold three bytes
    EXPECT_EQ (out.getSize(), 3u);
}
