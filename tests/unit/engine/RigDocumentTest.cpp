/*
 * Follows a rig through its life as a document: built in memory, saved as XML, loaded again,
 * handed over as host state and named in the undo history. Tests with the fixture have an engine
 * and a temporary folder of their own. The round trips add a second engine, so that only the file
 * or the state block can carry the values over. The plain tests check the helpers for uids, short
 * names, the empty rig and child paths.
 */
#include "engine/Engine.h"
#include "engine/Rig.h"
#include "support/TestDoubles.h"
#include <gtest/gtest.h>

namespace rig = vesk::zanjara::rig;

namespace
{
// Maker and hub are declared before the engine built from them, so they are constructed first and
// destroyed after it. Tests with a second engine lend it the same two, unless they need separate
// products.
struct RigDocument : public ::testing::Test
{
    juce::TemporaryFile folder;   // a fresh path, made a folder by SetUp
    vesk::test::TestMaker maker;
    vesk::test::TestPortHub hub;
    vesk::zanjara::Engine engine { maker, hub };

    void SetUp() override { ASSERT_TRUE (folder.getFile().createDirectory()); }
    void TearDown() override { folder.getFile().deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getFile().getChildFile (name); }

    juce::File write (const juce::String& name, const juce::String& text) const
    {
        auto f = file (name);
        EXPECT_TRUE (f.replaceWithText (text, false, false, nullptr));
        return f;
    }

    // The undo step's label: its name up to the unit separator (the rest is the time).
    juce::String undoLabel() const
    {
        return engine.undoManager.getUndoDescription().upToFirstOccurrenceOf (juce::String::charToString (0x1f), false, false);
    }
};
} // namespace

TEST_F (RigDocument, EmptyRigSavedAtOnceHasTheExactFileForm)
{
    const auto target = file ("sub/new rig.zanjara");   // the missing folder is created
    ASSERT_TRUE (engine.saveRig (target));
    EXPECT_EQ (engine.currentFile, target);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
    // Compared as bytes, so CR LF, the blank line after the declaration, the indent and the order
    // of attributes and containers are all fixed. The double tempo keeps a decimal place, the int
    // version has none.
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                 "\r\n"
                                 "<RIG name=\"NEW RIG\" tempo=\"120.0\" follow=\"\" version=\"1\">\r\n"
                                 "  <FIELDS/>\r\n"
                                 "  <GATES/>\r\n"
                                 "  <PORTS/>\r\n"
                                 "  <LEARN/>\r\n"
                                 "</RIG>\r\n";
    EXPECT_EQ (bytes.toString().toStdString(), expected);
}

TEST_F (RigDocument, LongAttributeListsWrapAtSixtyCharacters)
{
    auto f = engine.rigTree.getChildWithName (rig::FIELDS);
    // uid, product and kind take 64 characters with the blanks between them, the first two only
    // 46. The break therefore falls after kind, and level starts the next line.
    f.appendChild (juce::ValueTree (rig::FIELD, { { rig::uid, "0123456789" }, { rig::product, "VESK NOWHERE AT ALL" },
                                                  { rig::kind, rig::kInstrument }, { rig::level, 0.5 } }),
                   nullptr);
    const auto target = file ("wrap.zanjara");
    ASSERT_TRUE (engine.saveRig (target));
    // Attributes past 60 characters continue on a new line, under the first one.
    EXPECT_TRUE (target.loadFileAsString().contains ("    <FIELD uid=\"0123456789\" product=\"VESK NOWHERE AT ALL\" kind=\"INSTRUMENT\"\r\n"
                                                     "           level=\"0.5\"/>\r\n"));
}

TEST_F (RigDocument, LowerCaseRootOpensIntoTheRigTree)
{
    const auto source = write ("lower.zanjara", "<rig name=\"LOW\" tempo=\"96.5\"><FIELDS/></rig>");
    // Preset so that a successful load writing to it would show.
    juce::String error = "untouched";
    ASSERT_TRUE (engine.loadRig (source, error));
    EXPECT_EQ (error, "untouched");
    // The lower-case root is not only accepted but renamed, since hasType() compares the exact
    // name.
    EXPECT_TRUE (engine.rigTree.hasType (rig::RIG));
    EXPECT_EQ (engine.rigTree[rig::name].toString(), "LOW");
    EXPECT_EQ (engine.rigTree.getNumProperties(), 2);   // the old rig's follow and version are gone
    EXPECT_EQ (engine.currentFile, source);
    // The missing containers are added, in their order.
    ASSERT_EQ (engine.rigTree.getNumChildren(), 4);
    EXPECT_TRUE (engine.rigTree.getChild (1).hasType (rig::GATES));
    EXPECT_TRUE (engine.rigTree.getChild (3).hasType (rig::LEARN));
}

TEST_F (RigDocument, SaveOpenSaveKeepsEveryValue)
{
    auto& r = engine.rigTree;
    r.setProperty (rig::tempo, 96.5, nullptr);
    r.setProperty (rig::masterLevel, 0.8, nullptr);
    // Neither this property nor the UNKNOWN element below has a rig:: name. Both must pass through
    // load and save, or opening and saving a rig would lose them.
    r.setProperty ("futureThing", "kept", nullptr);
    r.getChildWithName (rig::FIELDS).appendChild (juce::ValueTree (rig::FIELD, { { rig::uid, "00ab12cd34" }, { rig::product, "VESK NOWHERE" },
                                                                                 { rig::on, false }, { rig::level, 1.25 }, { rig::pan, -1 },
                                                                                 { rig::name, "A <B> & \"C\"" } }),
                                                  nullptr);
    r.getChildWithName (rig::GATES).appendChild (juce::ValueTree (rig::GATE, { { rig::uid, "ffee001122" }, { rig::kind, rig::kMidi },
                                                                               { rig::src, "midiin:Port: 1" }, { rig::dst, "field:00ab12cd34" },
                                                                               { rig::on, true }, { rig::transpose, -12 } }),
                                                 nullptr);
    r.appendChild (juce::ValueTree ("UNKNOWN", {}, { juce::ValueTree ("INNER", { { "x", 3 } }) }), nullptr);

    const auto first = file ("first.zanjara");
    const auto second = file ("second.zanjara");
    ASSERT_TRUE (engine.saveRig (first));

    vesk::zanjara::Engine other (maker, hub);
    juce::String error;
    ASSERT_TRUE (other.loadRig (first, error));
    ASSERT_TRUE (other.saveRig (second));
    // The loaded properties are strings, so the files match only if the text read from the first
    // is written back without reformatting.
    EXPECT_EQ (first.loadFileAsString(), second.loadFileAsString());

    // Values come back as text that converts like the originals.
    const auto& loaded = other.rigTree;
    EXPECT_TRUE (loaded[rig::tempo].isString());
    EXPECT_DOUBLE_EQ ((double) loaded[rig::tempo], 96.5);
    EXPECT_DOUBLE_EQ (other.clock.tempo.load(), 96.5);
    EXPECT_EQ (loaded["futureThing"].toString(), "kept");
    const auto fieldNode = loaded.getChildWithName (rig::FIELDS).getChild (0);
    // XML keeps no types: false is written as 0, and the text 0 has to convert back to false.
    EXPECT_FALSE ((bool) fieldNode[rig::on]);
    EXPECT_DOUBLE_EQ ((double) fieldNode[rig::level], 1.25);
    EXPECT_EQ (fieldNode[rig::name].toString(), "A <B> & \"C\"");
    const auto gate = loaded.getChildWithName (rig::GATES).getChild (0);
    EXPECT_TRUE ((bool) gate[rig::on]);
    EXPECT_EQ ((int) gate[rig::transpose], -12);
    EXPECT_EQ (gate[rig::src].toString(), "midiin:Port: 1");
    EXPECT_EQ ((int) loaded.getChildWithName ("UNKNOWN").getChild (0)["x"], 3);
}

TEST_F (RigDocument, LoadLabelsTheStepWithTheNameLessItsLastExtension)
{
    // The label is the upper-case name after RIG. A file without an extension keeps its whole
    // name, and a.b.zanjara keeps its inner dot.
    const struct { const char* file; const char* label; } cases[] = {
        { "night set.zanjara", "RIG NIGHT SET" },
        { "a.b.zanjara", "RIG A.B" },
        { "Plain", "RIG PLAIN" },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        ASSERT_TRUE (engine.loadRig (write (c.file, "<RIG/>"), error)) << c.file;
        EXPECT_EQ (undoLabel(), c.label) << c.file;
    }
}

TEST_F (RigDocument, FailedSaveLeavesTheCurrentFile)
{
    // A plain file in the place of a parent folder makes the save fail, since no folder can be
    // created there.
    const auto blocker = write ("blocker", "a file, not a folder");
    // Set by hand, so that a failed save moving it to the unwritten target would show.
    engine.currentFile = file ("before.zanjara");
    EXPECT_FALSE (engine.saveRig (blocker.getChildFile ("rig.zanjara")));
    EXPECT_FALSE (engine.saveRig (folder.getFile()));   // a folder is never replaced by a rig
    EXPECT_TRUE (folder.getFile().isDirectory());
    EXPECT_EQ (engine.currentFile, file ("before.zanjara"));
}

TEST_F (RigDocument, HostStateIsTheRig)
{
    engine.rigTree.setProperty (rig::name, "HOSTED", nullptr);
    engine.rigTree.setProperty (rig::tempo, 140.0, nullptr);
    juce::MemoryBlock state;
    engine.getStateInformation (state);

    vesk::zanjara::Engine other (maker, hub);
    other.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (other.rigTree[rig::name].toString(), "HOSTED");
    EXPECT_DOUBLE_EQ ((double) other.rigTree[rig::tempo], 140.0);
    EXPECT_TRUE (other.rigTree.hasType (rig::RIG));
    // Host state brings no file name, so the undo step gets a fixed label.
    EXPECT_EQ (other.undoManager.getUndoDescription().upToFirstOccurrenceOf (juce::String::charToString (0x1f), false, false), "OPENED");
}

TEST_F (RigDocument, HostStateWithoutXmlLeavesTheRig)
{
    engine.rigTree.setProperty (rig::name, "KEEP", nullptr);
    const auto before = engine.rigTree.toXmlString();

    juce::MemoryBlock noXml;
    noXml.append ("just some bytes, no magic number", 32);
    juce::MemoryBlock emptyXml;   // the magic number and a length, then no element
    {
        juce::MemoryOutputStream out (emptyXml, false);
        out.writeInt (0x21324356);
        out.writeInt (6);
        // Five letters and the closing zero make the 6 bytes announced above, so the header is
        // consistent and only the element is missing.
        out.write ("hello", 6);
    }
    const juce::MemoryBlock* blocks[] = { &noXml, &emptyXml };
    for (const auto* block : blocks)
        engine.setStateInformation (block->getData(), (int) block->getSize());
    // A null pointer with a size, then a real block with size 0: both must leave the rig alone.
    engine.setStateInformation (nullptr, 100);
    engine.setStateInformation (noXml.getData(), 0);

    EXPECT_EQ (engine.rigTree.toXmlString(), before);
    // The name was set without the undo manager, so the history is still empty here; a load that
    // replaced the rig would have added a step.
    EXPECT_FALSE (engine.undoManager.canUndo());
}

TEST (RigNames, UidIsTheTopFortyBitsInTenLowerCaseHexDigits)
{
    // The low 24 bits are dropped: 0x123456789abcdef0 >> 24 is 0x123456789a. A value below 2^24
    // leaves ten zeros, as padding keeps the length fixed.
    EXPECT_EQ (rig::uidFrom (0x123456789abcdef0ull), "123456789a");
    EXPECT_EQ (rig::uidFrom (0x0fffffffffffffffull), "0fffffffff");   // below 2^60: a leading zero
    EXPECT_EQ (rig::uidFrom (0x00000abcdeull), "0000000000");
    EXPECT_EQ (rig::uidFrom (~0ull), "ffffffffff");

    const auto a = rig::newUid();
    const auto b = rig::newUid();
    EXPECT_NE (a, b);
    for (const auto& uid : { a, b })
    {
        EXPECT_EQ (uid.length(), 10);
        EXPECT_TRUE (uid.containsOnly ("0123456789abcdef")) << uid;
    }
}

// The blank belongs to the prefix and the case counts; a name without that exact start comes back
// unchanged.
TEST (RigNames, ShortNameDropsOnlyAnExactLeadingVesk)
{
    EXPECT_EQ (rig::shortName ("VESK TORVEL"), "TORVEL");
    EXPECT_EQ (rig::shortName ("vesk torvel"), "vesk torvel");
    EXPECT_EQ (rig::shortName ("TORVEL"), "TORVEL");
    EXPECT_EQ (rig::shortName ("VESKTORVEL"), "VESKTORVEL");
    EXPECT_EQ (rig::shortName ("MY VESK TORVEL"), "MY VESK TORVEL");
}

TEST (RigNames, EmptyRigHasItsPropertiesAndContainersInOrder)
{
    const auto r = rig::empty ("NEW RIG");
    ASSERT_EQ (r.getNumProperties(), 4);
    EXPECT_EQ (r.getPropertyName (0), rig::name);
    EXPECT_EQ (r.getPropertyName (1), rig::tempo);
    EXPECT_EQ (r.getPropertyName (2), rig::follow);
    EXPECT_EQ (r.getPropertyName (3), rig::version);
    // The types decide the saved form: a double is written as 120.0, an int as 1.
    EXPECT_TRUE (r[rig::tempo].isDouble());
    EXPECT_TRUE (r[rig::version].isInt());
    ASSERT_EQ (r.getNumChildren(), 4);
    EXPECT_TRUE (r.getChild (0).hasType (rig::FIELDS));
    EXPECT_TRUE (r.getChild (2).hasType (rig::PORTS));
}

TEST (RigChildFile, OutsideNamesStayInsideTheFolder)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vesk-child-file");
    // juce::File::getChildFile() takes a name starting with / or ~ as an absolute path and
    // resolves two dots, so such names could leave the folder. An empty name or a single dot would
    // give the folder itself.
    for (const auto* name : { "~root", "~", "..", ".", "", "a/b", "../../escape", "/etc/passwd", "NIGHT SET.wav" })
    {
        const auto child = vesk::zanjara::rig::childFile (folder, name);
        // The direct parent is the stricter check: it also rules out a/b as a subfolder and the
        // folder itself.
        EXPECT_EQ (child.getParentDirectory(), folder) << name;
        EXPECT_TRUE (child.isAChildOf (folder)) << name;
    }
    EXPECT_EQ (vesk::zanjara::rig::childFile (folder, "NIGHT SET.wav").getFileName(), "NIGHT SET.wav");
}

TEST_F (RigDocument, ARigWithAnEightyMegabyteProductStateRendersSavesAndOpensAgain)
{
    // A sampler keeps its samples in its state: far past the old 64 MiB limit once in base64.
    engine.prepareFor (48000.0);
    const auto uid = engine.addField (vesk::test::TestMaker::info ("VESK BELL", "INSTRUMENT"));
    engine.addGate (rig::kAudio, "field:" + uid, rig::kMain);
    engine.prepareFor (48000.0);
    ASSERT_FALSE (maker.made.empty());
    juce::String big;
    {
        juce::MemoryOutputStream text;
        // 80 * 1024 * 1024 / 16 = 5242880 numbers of 16 digits give 83886080 characters. No two
        // numbers are alike, so a lost or moved piece would show.
        for (int i = 0; i < 80 * 1024 * 1024 / 16; ++i)
            text << juce::String::toHexString (i).paddedLeft ('0', 16);
        big = text.toString();
    }
    // Set on the product and not in the tree, so the save has to fetch the current state from the
    // product.
    maker.made.back()->stateText = big;

    const auto saved = file ("big.zanjara");
    ASSERT_TRUE (engine.saveRig (saved));
    // Base64 turns 3 bytes into 4 characters, so 80 MiB become about 107 MiB. A file this large
    // cannot have lost much of the state.
    EXPECT_GT (saved.getSize(), (juce::int64) 100 * 1024 * 1024);

    // With a maker of its own, made holds just the products of the opened engine.
    vesk::test::TestMaker otherMaker;
    vesk::test::TestPortHub otherHub;
    vesk::zanjara::Engine opened { otherMaker, otherHub };
    juce::String error;
    ASSERT_TRUE (opened.loadRig (saved, error)) << error;
    opened.prepareFor (48000.0);
    ASSERT_FALSE (otherMaker.made.empty());
    auto* product = otherMaker.made.back();
    EXPECT_EQ (product->stateText.length(), big.length());
    // EXPECT_TRUE keeps a failure from printing both 80 MiB texts, as EXPECT_EQ would.
    EXPECT_TRUE (product->stateText == big);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // The counter shows that the restored product takes part in rendering, not only that it was
    // made.
    const int before = product->processCalls.load();
    for (int i = 0; i < 4; ++i)
        opened.processBlock (buffer, midi);
    EXPECT_GT (product->processCalls.load(), before);

    const auto again = file ("again.zanjara");
    ASSERT_TRUE (opened.saveRig (again));
    // Comparing sizes spares reading both files; a state lost on the second save would make this
    // one far smaller.
    EXPECT_EQ (again.getSize(), saved.getSize());
}
