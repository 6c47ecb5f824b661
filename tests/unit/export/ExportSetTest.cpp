/*
 * Follows an export from finding Live's blank set to the file written in the project folder. The
 * first tests build application folders and check which blank set is picked. The rest use the
 * fixture: they load a rig, often install a blank set of a special shape, export, and look at the
 * error, the notes, the file name or the parsed XML. They also pin down the order of work, since a
 * failure at each stage must leave behind nothing of the later ones.
 */
#include "support/TempFolder.h"
#include "ExportFixture.h"

using namespace vesk::test;

namespace
{
juce::File makeApp (const juce::File& applications, const juce::String& name, const juce::String& holds)
{
    const auto app = applications.getChildFile (name);
    const auto set = FakeLive::setIn (app);
    // Creates the application folder as well, so an application that lacks the set still exists
    // with the right name.
    set.getParentDirectory().createDirectory();
    if (holds == "set")
        set.replaceWithText ("x");
    else if (holds == "folder")
        set.createDirectory();
    return app;
}

// Collects the ids in document order, an element before its children, so the caller can check that
// numbers run on as the set is written.
std::vector<int> pointeeIds (juce::XmlElement& e)
{
    std::vector<int> ids;
    // Both tests are needed: other elements may carry an Id too, and a missing attribute would
    // read as 0.
    if (exporter::isPointee (e) && e.hasAttribute ("Id"))
        ids.push_back (e.getIntAttribute ("Id"));
    for (auto* c : e.getChildIterator())
        for (auto id : pointeeIds (*c))
            ids.push_back (id);
    return ids;
}
} // namespace

TEST (FindLive, TheLastApplicationInNameOrderThatHoldsTheBlankSet)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> apps;   // name, what it holds
        const char* expected;                                     // empty: none
    };
    // Names are compared as text: "9" sorts after the "1" of "10", so Live 9 wins over Live 10.
    // Case is ignored: by character code "C" comes before "b", yet C.app must be the last. "Live
    // 12.app" lacks the start of the name and "Ableton Live 12" lacks the extension, so neither
    // counts although both hold a set.
    const std::vector<Case> cases {
        { "B after A", { { "Ableton Live A.app", "set" }, { "Ableton Live B.app", "set" } }, "Ableton Live B.app" },
        { "B lacks the set", { { "Ableton Live A.app", "set" }, { "Ableton Live B.app", "" } }, "Ableton Live A.app" },
        { "names, not numbers", { { "Ableton Live 9.app", "set" }, { "Ableton Live 10.app", "set" } }, "Ableton Live 9.app" },
        { "without regard to case", { { "Ableton Live b.app", "set" }, { "Ableton Live C.app", "set" } }, "Ableton Live C.app" },
        { "a folder named like the set", { { "Ableton Live A.app", "set" }, { "Ableton Live B.app", "folder" } }, "Ableton Live A.app" },
        { "other names don't match", { { "Live 12.app", "set" }, { "Ableton Live 12", "set" } }, "" },
        { "nothing", {}, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto root = vesk::test::uniqueTempFolder ("vesk-apps");
        for (const auto& [name, holds] : c.apps)
            makeApp (root, name, holds);
        const auto found = exporter::findBlankSet (root);
        // An empty juce::File is the answer for no set found.
        if (juce::String (c.expected).isEmpty())
            EXPECT_EQ (found, juce::File());
        else
            EXPECT_EQ (found, FakeLive::setIn (root.getChildFile (c.expected)));
        root.deleteRecursively();
    }
}

TEST (FindLive, TheEnvironmentNamesTheFolderSearched)
{
    {
        // The fake's folder is in force for as long as the fake lives. Once the inner block ends,
        // the search must fall back to the system's folder.
        FakeLive live;
        EXPECT_EQ (exporter::applicationsFolder(), live.applications);
    }
    EXPECT_EQ (exporter::applicationsFolder(), juce::File ("/Applications"));
}

TEST_F (ExportFixture, FailuresBeforeWritingLeaveNothing)
{
    RigText r;
    r.field ("aaaaaaaaaa", "VESK BELL", rig::kInstrument);
    // The loop and the missing AudioUnit would each give a note later on, so the empty notes below
    // show that the export stopped before handing over any.
    r.gate (rig::kAudio, at ("aaaaaaaaaa"), at ("aaaaaaaaaa"), 0.4f).setProperty (rig::loop, true, nullptr);
    load (r);

    BlankSetShape noReturn;
    noReturn.returnTrack = false;
    struct Case
    {
        const char* what;
        juce::String xml;   // "-": no application at all
        juce::String error;
    };
    // Two errors are told apart: a set without LiveSet or Tracks can't be read, while one whose
    // Tracks lack the tracks needed has an unexpected shape.
    const std::vector<Case> cases {
        // The folder named by the environment is the one searched, and named.
        { "no application", "-", "ABLETON LIVE WASN'T FOUND IN " + live.applications.getFullPathName() },
        { "not XML", "this is no set", "LIVE'S BLANK SET COULDN'T BE READ" },
        { "no LiveSet", "<Ableton><Other/></Ableton>", "LIVE'S BLANK SET COULDN'T BE READ" },
        { "no Tracks", "<Ableton><LiveSet><NextPointeeId Value=\"1\"/></LiveSet></Ableton>", "LIVE'S BLANK SET COULDN'T BE READ" },
        { "empty Tracks", "<Ableton><LiveSet><Tracks/></LiveSet></Ableton>", "LIVE'S BLANK SET HAS AN UNEXPECTED SHAPE" },
        { "no return track", blankSetXml (noReturn), "LIVE'S BLANK SET HAS AN UNEXPECTED SHAPE" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Takes away the blank set of SetUp or of the case before; otherwise the case without an
        // application would still find one.
        live.applications.deleteRecursively();
        live.applications.createDirectory();
        if (c.xml != "-")
            live.install ("Ableton Live 12 Suite.app", c.xml);
        // Bars are asked for, so stems would be written if the export got that far.
        const auto res = run (8);
        EXPECT_FALSE (res.ok);
        EXPECT_EQ (res.error, c.error);
        EXPECT_TRUE (res.notes.isEmpty());
        EXPECT_FALSE (folder.exists());
    }

    // A file that isn't gzip at all.
    live.install();
    // Overwrites the installed set in place, so the application is found and the failure comes
    // from reading its contents.
    FakeLive::setIn (live.applications.getChildFile ("Ableton Live 12 Suite.app")).replaceWithText ("plain text");
    EXPECT_EQ (run().error, "LIVE'S BLANK SET COULDN'T BE READ");
}

TEST_F (ExportFixture, TheSetIsGzippedXmlWithCrLfAndKeepsWhatItDoesNotTouch)
{
    RigText r ("  my rig  ");
    r.field ("aaaaaaaaaa", "VESK BELL", rig::kInstrument);
    r.audio (at ("aaaaaaaaaa"), rig::kMain);
    load (r);
    folder.createDirectory();
    // Already stands under the name the trimmed, upper-case rig name leads to, so the export has
    // to replace it.
    folder.getChildFile ("MY RIG.als").replaceWithText ("an old set");

    auto set = exported();
    EXPECT_EQ (result.als, folder.getChildFile ("MY RIG.als"));
    const auto text = gunzip (result.als);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text.substring (0, 80);
    EXPECT_TRUE (text.contains ("\r\n<Ableton"));
    // With each CR LF pair taken out, a line feed still left would be a bare one.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    ASSERT_NE (set, nullptr);
    // The loop length and the creator stand for what the export must carry over from the blank
    // set.
    EXPECT_EQ (valueAt (set.get(), "LiveSet/Transport/LoopLength"), "16");
    EXPECT_EQ (set->getStringAttribute ("Creator"), "VESK HOST tests");
    EXPECT_TRUE (folder.getChildFile ("ABOUT THIS EXPORT.txt").existsAsFile());
}

TEST_F (ExportFixture, SetNamesAreLegalFileNamesInsideTheFolder)
{
    struct Case
    {
        juce::String rigName, file;
    };
    // Names are trimmed and put in upper case, and an empty one becomes HOST. In "../../escape"
    // the slashes go and the four dots stay, so it no longer climbs out of the folder. A leading
    // "~" matters because JUCE treats a path starting with it as absolute, which would place the
    // set outside the project folder.
    const std::vector<Case> cases {
        { "  my rig  ", "MY RIG.als" },
        { "", "HOST.als" },
        { "   ", "HOST.als" },
        { "a:b?c*", juce::File::createLegalFileName ("A:B?C*") + ".als" },
        { "../../escape", "....ESCAPE.als" },
        { "~root", "~ROOT.als" },
        { "~", "~.als" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rigName);
        RigText r (c.rigName);
        load (r);
        const auto res = run();
        ASSERT_TRUE (res.ok) << res.error;
        EXPECT_EQ (res.als.getFileName(), c.file);
        EXPECT_EQ (res.als.getParentDirectory(), folder);
        EXPECT_TRUE (res.als.existsAsFile());
        EXPECT_TRUE (res.als.isAChildOf (folder));
        // Several cases lead to HOST.als, so a file left by one could let the next pass.
        folder.deleteRecursively();
    }
}

TEST_F (ExportFixture, ASetThatCantBeWrittenFailsWithItsNotesAndNoAbout)
{
    RigText r;
    r.field ("aaaaaaaaaa", "VESK BELL", rig::kInstrument);
    r.gate (rig::kAudio, at ("aaaaaaaaaa"), at ("aaaaaaaaaa"), 0.4f).setProperty (rig::loop, true, nullptr);
    load (r);
    // A folder with something in it at the set's path makes the write fail; the call creates the
    // project folder too.
    folder.getChildFile ("TEST RIG.als").getChildFile ("inside").createDirectory();

    // Two bars are asked for, yet neither STEMS nor the ABOUT file may appear: both come after the
    // set is written.
    const auto res = run (2);
    EXPECT_FALSE (res.ok);
    EXPECT_EQ (res.error, "COULDN'T WRITE " + folder.getChildFile ("TEST RIG.als").getFullPathName());
    // The path is given on failure too, so the caller can tell which file was meant.
    EXPECT_EQ (res.als, folder.getChildFile ("TEST RIG.als"));
    EXPECT_EQ (res.notes.size(), 2) << res.notes.joinIntoString ("\n");   // the loop and the missing AU
    EXPECT_FALSE (folder.getChildFile ("ABOUT THIS EXPORT.txt").exists());
    EXPECT_FALSE (folder.getChildFile ("STEMS").exists());
    // The states reach the engine's rig before the set is written, so they stay there although the
    // write fails.
    EXPECT_TRUE (engine.field ("aaaaaaaaaa")[rig::state].toString().isNotEmpty());   // states were captured
}

TEST_F (ExportFixture, GateNotesComeInGatesOrder)
{
    RigText r;
    r.field ("aaaaaaaaaa", "VESK BELL", rig::kInstrument);
    r.field ("bbbbbbbbbb", "VESK KEEPER", rig::kEffect);
    r.field ("cccccccccc", "VESK SHIFTER", rig::kMidiTool);
    // Pairs count from 1, two channels each: "in:1" is inputs 1-2 and "out:2" is outputs 3-4, as
    // the first note words them.
    r.gate (rig::kAudio, "in:1", "out:2", 0.4f).setProperty (rig::loop, true, nullptr);
    r.audio (at ("aaaaaaaaaa"), at ("bbbbbbbbbb") + ":side");
    r.gate (rig::kMidi, at ("cccccccccc"), at ("aaaaaaaaaa")).setProperty (rig::transpose, 12, nullptr);
    r.gate (rig::kMidi, "midiin:all", at ("cccccccccc"));   // neutral: no note
    r.gate (rig::kMidi, at ("aaaaaaaaaa"), "midiout:SYNTH");
    load (r);

    auto set = exported();
    ASSERT_GE (result.notes.size(), 4);
    // The first three notes are matched by position, which follows the order the gates were added
    // in. The last is looked for anywhere in the list, as its place isn't fixed.
    EXPECT_EQ (result.notes[0], "LOOP INPUTS 1-2 > OUTPUTS 3-4: Live has no loops between tracks, so it is left out (a return sending to itself comes close)");
    EXPECT_EQ (result.notes[1], "SIDE CHAIN BELL > KEEPER SIDE CHAIN: set it in Live (the device's side chain input)");
    EXPECT_EQ (result.notes[2], "MIDI SHIFTER > BELL:  +12  (Live's MIDI routing has no shape: use a MIDI effect in Live for this)");
    EXPECT_TRUE (result.notes.contains ("MIDI BELL > MIDI OUT SYNTH: set the track's MIDI To in Live"));
    // The loop never reaches the set: its ends are no tracks, and nothing routes between them.
    EXPECT_FALSE (gunzip (result.als).contains ("External/S2"));
}

TEST_F (ExportFixture, PointeeNumbersRunOnFromTheBlankSet)
{
    struct Case
    {
        BlankSetShape shape;
        int first;
    };
    BlankSetShape high, noValue, low;
    high.nextPointee = 500;
    noValue.nextPointeeValue = false;
    low.nextPointee = 5;
    // Numbering starts at the blank set's NextPointeeId when that is above the largest pointee in
    // use. With the value missing, or at 5, it starts one past the largest instead, so new ids
    // don't collide with old ones.
    const std::vector<Case> cases { { high, 500 }, { noValue, kLargestPointee + 1 }, { low, kLargestPointee + 1 } };

    RigText r;
    r.field ("aaaaaaaaaa", "VESK BELL", rig::kInstrument);
    r.field ("bbbbbbbbbb", "VESK GAIN", rig::kEffect);
    r.field ("cccccccccc", "VESK GAIN", rig::kEffect).setProperty (rig::ret, true, nullptr);
    r.audio (at ("aaaaaaaaaa"), at ("bbbbbbbbbb"));
    r.audio (at ("bbbbbbbbbb"), rig::kMain);
    r.audio (at ("aaaaaaaaaa"), at ("cccccccccc"), 0.5f);
    load (r);
    // With both units known, the tracks and the return get devices, whose pointees must be
    // numbered as well.
    units.add ("VESK BELL");
    units.add ("VESK GAIN", "aufx,Gain,Qrnw", 2, 2);

    for (const auto& c : cases)
    {
        live.install ("Ableton Live 12 Suite.app", blankSetXml (c.shape));
        auto set = exported();
        ASSERT_NE (set, nullptr);
        std::vector<int> ids;
        // Looks only inside Tracks, where the ids must run without a gap from the first: starting
        // at 500, the third is 502.
        for (auto* t : tracksOf (set.get())->getChildIterator())
            for (auto id : pointeeIds (*t))
                ids.push_back (id);
        ASSERT_FALSE (ids.empty());
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ (ids[i], c.first + (int) i);
        // Two past the last track id: if the tracks end at 540, the value is 542.
        EXPECT_EQ (valueAt (set.get(), "LiveSet/NextPointeeId"), juce::String (ids.back() + 2));
        // Every pointee of the set is unique and below NextPointeeId.
        auto all = pointeeIds (*set);
        // Sorting puts equal ids side by side for adjacent_find and the largest at the back.
        std::sort (all.begin(), all.end());
        EXPECT_EQ (std::adjacent_find (all.begin(), all.end()), all.end());
        EXPECT_LT (all.back(), ids.back() + 2);
    }
}

TEST_F (ExportFixture, TagsAreFoundWithoutRegardToCase)
{
    // "LiveSet>" matches the opening and the closing tag at once; for the others the two are
    // replaced separately.
    const auto xml = blankSetXml().replace ("LiveSet>", "liveset>").replace ("<Tracks>", "<TRACKS>").replace ("</Tracks>", "</TRACKS>")
                         .replace ("<Mixer>", "<mixer>").replace ("</Mixer>", "</mixer>");
    live.install ("Ableton Live 12 Suite.app", xml);
    RigText r;
    r.field ("aaaaaaaaaa", "VESK BELL", rig::kInstrument).setProperty (rig::level, 0.5, nullptr);
    load (r);

    auto set = exported();
    ASSERT_NE (set, nullptr);
    // The path is spelled in the usual case while the tags of the set are not, so path itself must
    // ignore case.
    auto* track = exporter::path (set.get(), "LiveSet/Tracks/MidiTrack");
    ASSERT_NE (track, nullptr);
    EXPECT_EQ (name (track), "BELL");
    // Reached through the renamed mixer tag, which shows the export found it too; the level of 0.5
    // is written with seven decimals.
    EXPECT_EQ (valueAt (track, "DeviceChain/Mixer/Volume/Manual"), "0.5000000");
    EXPECT_EQ (set->getChildElement (0)->getTagName(), "liveset");   // written back as it was
}
