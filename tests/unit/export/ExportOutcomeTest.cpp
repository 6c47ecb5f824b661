/*
 * Checks what an export reports about things it couldn't write or place. Each test loads a small
 * rig, puts an obstacle in the way or asks for something the set can't hold, and then reads the
 * result's notes, often along with the ABOUT file. Apart from the set itself, such losses leave
 * the result ok, so the tests assert success first and look for the loss in the text.
 */
#include "ExportFixture.h"

using namespace vesk::test;

// What an export could not write or place is said, and never claimed.

TEST_F (ExportFixture, WhatCouldNotBeWrittenIsNamedAndNotClaimed)
{
    struct Case
    {
        const char* what;
        // Runs after the project folder is created and before the export. The folders it makes
        // have something inside, so a plain delete can't clear them out of the way.
        std::function<void (const juce::File&)> block;   // puts something in the way
        juce::String unwritten;
        // False just for the blocked STEMS folder: when one stem alone fails, the stems as a whole
        // are still claimed.
        bool stemsClaimed;
    };
    const std::vector<Case> cases {
        { "a file named STEMS", [] (const juce::File& f) { f.getChildFile ("STEMS").replaceWithText ("mine"); }, "STEMS", false },
        { "a folder where the ABOUT file goes", [] (const juce::File& f) { f.getChildFile ("ABOUT THIS EXPORT.txt/inside").createDirectory(); },
          "ABOUT THIS EXPORT.txt", true },
        { "a folder where the mix stem goes", [] (const juce::File& f) { f.getChildFile ("STEMS/MAIN OUT (THE WHOLE MIX).wav/x").createDirectory(); },
          "STEMS/MAIN OUT (THE WHOLE MIX).wav", true },
        { "a folder where a file of the last take goes", [] (const juce::File& f) { f.getChildFile ("TAKE 10-11-12/MAIN OUT.wav/x").createDirectory(); },
          "TAKE 10-11-12", true },
    };
    // Lies beside the project folder, so the cleanup between cases leaves it alone. Its folder
    // name returns in the export as "TAKE 10-11-12".
    const auto take = folder.getSiblingFile ("vesk-take-source").getChildFile ("10-11-12");
    ASSERT_TRUE (take.getChildFile ("MAIN OUT.wav").create());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RigText r ("QUIET");
        r.field ("aaaaaaaaaa", "VESK BELL", rig::kInstrument);
        r.audio (at ("aaaaaaaaaa"), rig::kMain);
        load (r);
        engine.lastTake = take;
        folder.createDirectory();
        c.block (folder);

        result = run (1);
        ASSERT_TRUE (result.ok) << result.error;   // the set itself is there
        EXPECT_TRUE (result.als.existsAsFile());
        // Compares the whole list, so one obstacle must not make anything else count as unwritten.
        EXPECT_EQ (result.unwritten, juce::StringArray (c.unwritten));
        EXPECT_TRUE (result.notes.joinIntoString ("\n").contains (c.unwritten + ": ")) << result.notes.joinIntoString ("\n");
        EXPECT_EQ (result.stems != juce::File(), c.stemsClaimed);
        const auto about = folder.getChildFile ("ABOUT THIS EXPORT.txt").loadFileAsString();
        // When the ABOUT file itself is blocked there is no text to read, and the result's notes
        // alone carry the news.
        if (c.unwritten != "ABOUT THIS EXPORT.txt")
        {
            EXPECT_EQ (about.contains ("STEMS: 1 bars"), c.stemsClaimed) << about;
            EXPECT_TRUE (about.contains (c.unwritten + ": ")) << about;
        }
        // existsAsFile is false for a folder, so one line covers both outcomes: the blocking file
        // survives in its case, and in the others STEMS is no file.
        EXPECT_EQ (folder.getChildFile ("STEMS").existsAsFile(), c.unwritten == "STEMS");   // what was there stays
        // Clears the obstacle, so the next case meets only its own.
        folder.deleteRecursively();
    }
    take.getParentDirectory().deleteRecursively();
}

TEST_F (ExportFixture, AnOldSetIsReplacedWholeWithNothingLeftBeside)
{
    RigText r ("QUIET");
    load (r);
    folder.createDirectory();
    // Plain text and no set, so a file that parses afterwards can't be the old one or a mix of
    // both.
    folder.getChildFile ("QUIET.als").replaceWithText ("the old set");

    result = run();
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_NE (readSet (result.als), nullptr);
    // The two are the set and the ABOUT file; with no bars asked for there is no STEMS folder.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 2);
    // Hidden files are left out of the count above, so names beginning with a dot are looked for
    // separately.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, ".*").size(), 0);   // no temporary file left
}

TEST_F (ExportFixture, FieldsAndGatesWithoutAPlaceAreNamed)
{
    RigText r;
    r.field ("aaaaaaaaaa", "VESK GAIN", rig::kEffect);
    r.field ("bbbbbbbbbb", "VESK KEEPER", rig::kEffect);
    r.field ("cccccccccc", "VESK BELL", rig::kInstrument);
    // Two effects feeding each other wholly: each is the other's chain, and neither heads a track.
    r.audio (at ("aaaaaaaaaa"), at ("bbbbbbbbbb"));
    r.audio (at ("bbbbbbbbbb"), at ("aaaaaaaaaa"));
    r.audio (at ("cccccccccc"), rig::kMain);
    r.audio ("in:1", at ("cccccccccc"));   // an instrument track takes no audio in
    r.audio ("in:1", "out:2");              // the input straight out: no track at all
    load (r);

    // The set isn't needed here, but exported also expects success: fields and gates left out
    // don't fail the export.
    exported();
    const auto notes = result.notes.joinIntoString ("\n");
    EXPECT_TRUE (notes.contains ("GAIN: no track of the set could hold it, so it is left out")) << notes;
    EXPECT_TRUE (notes.contains ("KEEPER: no track of the set could hold it, so it is left out")) << notes;
    EXPECT_FALSE (notes.contains ("BELL: no track")) << notes;
    // The notes name both ends of a gate as the engine describes them, so the expected text is
    // built the same way.
    for (const auto& gate : { engine.describe ("in:1") + " > " + engine.describe (at ("cccccccccc")),
                              engine.describe ("in:1") + " > " + engine.describe ("out:2"),
                              engine.describe (at ("aaaaaaaaaa")) + " > " + engine.describe (at ("bbbbbbbbbb")) })
        EXPECT_TRUE (notes.contains ("GATE " + gate + ": Live's tracks have no place for it, so it is left out")) << gate << "\n" << notes;
    EXPECT_FALSE (notes.contains ("GATE " + engine.describe (at ("cccccccccc")) + " > ")) << notes;   // its track goes to the main out
}

TEST_F (ExportFixture, WhatTheBlankSetLacksIsNamed)
{
    RigText r;
    r.field ("aaaaaaaaaa", "VESK BELL", rig::kInstrument);
    // Marked as a return, so the half-open gate from the instrument has to become a send, which
    // needs the SendsPre taken away below.
    r.field ("rrrrrrrrrr", "VESK GAIN", rig::kEffect).setProperty (rig::ret, true, nullptr);
    r.audio (at ("aaaaaaaaaa"), rig::kMain);
    r.audio (at ("aaaaaaaaaa"), at ("rrrrrrrrrr"), 0.5f);
    load (r);

    BlankSetShape bare;
    bare.mainTrack = false;
    bare.sendsPre = false;
    // Installed after SetUp's blank set, so the export reads this one.
    live.install ("Ableton Live 12 Suite.app", blankSetXml (bare));
    exported();
    const auto notes = result.notes.joinIntoString ("\n");
    EXPECT_TRUE (notes.contains ("THE MAIN TRACK: the blank set has none, so the tempo and the master level are left out")) << notes;
    EXPECT_TRUE (notes.contains ("SENDS: the blank set has no SendsPre")) << notes;
}

TEST_F (ExportFixture, TheStemCapIsANoteAndTheAboutNamesTheSetWritten)
{
    // A name too long for a file name is shortened once; the ABOUT file names what was written.
    RigText r (juce::String::repeatedString ("A", 140), 120.0);
    load (r);
    // At 120 BPM a bar of four beats lasts 2 seconds, so 600 seconds hold 300 bars and the last
    // one asked for is dropped.
    result = run (301);   // 10 minutes at 120 BPM hold 300 bars
    ASSERT_TRUE (result.ok) << result.error;
    // StringArray::contains compares whole entries, so the note must match to the letter.
    EXPECT_TRUE (result.notes.contains ("STEMS: 300 of the 301 bars asked for: stems are at most 10 minutes long"))
        << result.notes.joinIntoString ("\n");
    EXPECT_EQ (result.stemBars, 300);
    const auto about = folder.getChildFile ("ABOUT THIS EXPORT.txt").loadFileAsString();
    // Taken from the file written and not from the rig, whose 140 letters are more than the file
    // name holds.
    const auto setName = result.als.getFileNameWithoutExtension();
    // The length includes the extension: 124 letters and the four characters of ".als".
    EXPECT_EQ (result.als.getFileName().length(), 128);
    EXPECT_TRUE (about.contains ("\r\n" + setName + ".als opens in Ableton Live")) << about;
    EXPECT_TRUE (about.startsWith ("VESK HOST  -  " + setName + "  -  ")) << about;
}
