/*
 * Exports rigs into a folder and checks what lands on disk: the Live set, the text file that
 * describes it, the stems and the copy of the last take. Each test builds its rig as RigText,
 * loads it into the engine, calls run with a number of bars and compares the result with the
 * files. Zero or fewer bars mean an export without stems.
 */
#include "support/WavFile.h"
#include "ExportFixture.h"
#include "engine/FieldNode.h"
#include <juce_audio_formats/juce_audio_formats.h>

using namespace vesk::test;

namespace
{
// Fails the test on a line break other than CR LF, but still returns the lines, without their
// endings.
juce::StringArray lines (const juce::File& file)
{
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.endsWith ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    // Pairs become single breaks first: splitting at both characters would put an empty token
    // after each line and hide which lines are really blank.
    auto out = juce::StringArray::fromTokens (text.replace ("\r\n", "\n"), "\n", {});
    out.remove (out.size() - 1);   // after the last line break
    return out;
}

// Takes folders as well as files, so a STEMS or TAKE folder that should not be there shows up in
// the comparison. The sort makes the result independent of the order on disk.
juce::StringArray names (const juce::File& folder)
{
    juce::StringArray out;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        out.add (f.getFileName());
    out.sort (false);
    return out;
}
} // namespace

TEST_F (ExportFixture, NoStemsBelowOneBarAndTheAboutFileSaysSo)
{
    RigText r ("QUIET");   // nothing in it, so nothing to note
    load (r);
    for (int bars : { 0, -3 })
    {
        SCOPED_TRACE (bars);
        const auto before = juce::Time::getCurrentTime();
        result = run (bars);
        ASSERT_TRUE (result.ok) << result.error;
        EXPECT_EQ (result.stems, juce::File());
        EXPECT_FALSE (folder.getChildFile ("STEMS").exists());
        EXPECT_EQ (names (folder).joinIntoString ("|"), "ABOUT THIS EXPORT.txt|QUIET.als");

        const auto about = lines (folder.getChildFile ("ABOUT THIS EXPORT.txt"));
        // Without stems the line about them is missing, so the heading of the notes is at index 4
        // here and at index 5 in the export with stems below.
        ASSERT_EQ (about.size(), 6);
        EXPECT_TRUE (about[0].startsWith ("VESK HOST  -  QUIET  -  exported ")) << about[0];
        const auto stamp = about[0].fromFirstOccurrenceOf ("exported ", false, false);
        // The framework's 12-hour form: "19 Dec 2026 4:05:09pm".
        EXPECT_TRUE (stamp.matchesWildcard ("* * * *:*:*?m", false)) << stamp;
        EXPECT_TRUE (stamp.startsWith (juce::String (before.getDayOfMonth()) + " " + before.getMonthName (true))) << stamp;
        EXPECT_EQ (about[1], "");
        EXPECT_EQ (about[2], "QUIET.als opens in Ableton Live with every VESK product on its track, with its sound.");
        EXPECT_EQ (about[3], "");
        EXPECT_EQ (about[4], "What Live has no place for, to set by hand:");
        EXPECT_EQ (about[5], "  nothing: it went over as it is.");
        // Otherwise the second count could pass on the files of the first.
        folder.deleteRecursively();
    }
}

TEST_F (ExportFixture, StemsAreNumberedWholeAndOfOneLength)
{
    maker.list.push_back (TestMaker::info ("VESK ../UP", "INSTRUMENT"));
    // Three bars are 12 beats, which at 97 BPM do not fill a whole number of samples, so the
    // rounding is tested too.
    RigText r ("STEMS", 97.0);
    r.field ("aaaaaaaaaa", "VESK BELL", rig::kInstrument);
    r.field ("mmmmmmmmmm", "VESK SHIFTER", rig::kMidiTool);
    r.field ("xxxxxxxxxx", "VESK MISSING", rig::kInstrument);   // not installed: no node, no stem
    r.field ("rrrrrrrrrr", "VESK GAIN", rig::kEffect).setProperty (rig::ret, true, nullptr);
    r.field ("bbbbbbbbbb", "VESK BELL", rig::kInstrument);
    r.field ("uuuuuuuuuu", "VESK ../UP", rig::kInstrument);
    r.audio (at ("aaaaaaaaaa"), rig::kMain);
    r.audio (at ("aaaaaaaaaa"), at ("rrrrrrrrrr"), 0.5f);
    r.audio (at ("rrrrrrrrrr"), rig::kMain);
    load (r);

    folder.getChildFile ("STEMS").createDirectory();
    // Takes the name of the first stem, which passes the WAV checks below only if the export
    // replaces this text.
    folder.getChildFile ("STEMS/01 BELL.wav").replaceWithText ("an old stem");

    result = run (3);
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (result.stems, folder.getChildFile ("STEMS"));
    // Numbers follow the order of the fields in the rig, not their ids, and count just the strips
    // that get a file: the return is the fourth field but 02, since the MIDI tool and the missing
    // product are passed over. The slash of "../UP" is dropped, so the name cannot act as a path.
    EXPECT_EQ (names (result.stems).joinIntoString ("|"), "01 BELL.wav|02 GAIN (RETURN).wav|03 BELL.wav|04 ..UP.wav|MAIN OUT (THE WHOLE MIX).wav");
    EXPECT_FALSE (folder.getParentDirectory().getChildFile ("UP.wav").exists());

    // 3 bars at 97 BPM and 48 kHz: 356288.66 samples, rounded up.
    for (const auto& f : result.stems.findChildFiles (juce::File::findFiles, false))
    {
        SCOPED_TRACE (f.getFileName());
        const auto wav = readWav (f);
        EXPECT_TRUE (wav.ok);
        EXPECT_EQ (wav.rate, 48000.0);
        EXPECT_EQ (wav.channels, 2);
        EXPECT_EQ (wav.bits, 24);
        EXPECT_EQ (wav.samples, 356289);
    }

    const auto about = lines (folder.getChildFile ("ABOUT THIS EXPORT.txt"));
    ASSERT_GE (about.size(), 7);
    EXPECT_EQ (about[3], "STEMS: 3 bars from bar 1 at 97.0 BPM, one WAV per strip, the returns and the master. They line up in any DAW.");
    EXPECT_EQ (about[5], "What Live has no place for, to set by hand:");
    // One line per note, indented, in order.
    ASSERT_EQ (about.size(), 6 + result.notes.size());
    for (int i = 0; i < result.notes.size(); ++i)
        EXPECT_EQ (about[6 + i], "  " + result.notes[i]);
}

TEST_F (ExportFixture, TheRunningEngineIsLeftAsItWas)
{
    RigText r;
    r.field ("aaaaaaaaaa", "VESK BELL", rig::kInstrument);
    r.audio (at ("aaaaaaaaaa"), rig::kMain);
    load (r);
    // Counted after the load, so that what the export makes is told apart from what loading made.
    const auto made = maker.makes;
    // A ValueTree refers to shared data; without a deep copy the last check would compare the tree
    // with itself.
    const auto before = engine.rigTree.createCopy();
    // Empties the history, so that anything to undo afterwards would have come from the export.
    engine.undoManager.clearUndoHistory();

    result = run (1);
    ASSERT_TRUE (result.ok);
    EXPECT_GT (maker.makes, made);   // the stem engine made its own product
    EXPECT_FALSE (engine.undoManager.canUndo());
    EXPECT_EQ (engine.rigTree.getChildWithName (rig::GATES).getNumChildren(), 1);
    EXPECT_NE (engine.fieldNode ("aaaaaaaaaa"), nullptr);
    EXPECT_EQ (engine.fieldNode ("aaaaaaaaaa")->bounce, nullptr);
    EXPECT_EQ (engine.rigTree[rig::name], before[rig::name]);
}

TEST_F (ExportFixture, TheLastTakeIsCopied)
{
    RigText r ("TAKEN");
    load (r);
    const auto take = folder.getSiblingFile ("vesk-take-source").getChildFile ("2026-01-02 10-11-12");
    take.getChildFile ("01 BELL.wav").create();
    take.getChildFile ("MAIN OUT.wav").replaceWithText ("mix");
    engine.lastTake = take;

    result = run (0);
    ASSERT_TRUE (result.ok);
    const auto copy = folder.getChildFile ("TAKE 2026-01-02 10-11-12");
    EXPECT_TRUE (copy.getChildFile ("01 BELL.wav").existsAsFile());
    EXPECT_EQ (copy.getChildFile ("MAIN OUT.wav").loadFileAsString(), "mix");
    EXPECT_EQ (result.notes.joinIntoString ("|"),
               "THE LAST TAKE (REC) IS IN TAKE 2026-01-02 10-11-12: a WAV per strip and the whole mix, whole bars from a bar line");
    EXPECT_EQ (lines (folder.getChildFile ("ABOUT THIS EXPORT.txt")).strings.getLast(), "  " + result.notes[0]);

    // lastTake still names the folder, which is now gone: the export must succeed without a note
    // or a TAKE folder. The export folder goes too, or the first copy would be listed again.
    take.getParentDirectory().deleteRecursively();
    folder.deleteRecursively();
    result = run (0);
    ASSERT_TRUE (result.ok);
    EXPECT_TRUE (result.notes.isEmpty());
    EXPECT_EQ (names (folder).joinIntoString ("|"), "ABOUT THIS EXPORT.txt|TAKEN.als");
}
