/*
 * Checks that a file is replaced as a whole or not at all, and that settings which cannot be read
 * give way to defaults. writeReplacing hands its callback a temporary file, and the target changes
 * when the callback succeeds; openSettings puts a file it rejects aside under another name. Each
 * test works in a folder of its own, deleted at the end.
 */
#include "engine/SafeFile.h"
#include "host/Settings.h"
#include "support/TempFolder.h"
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vesk::zanjara;

namespace
{
struct SafeFiles : public ::testing::Test
{
    juce::File folder = vesk::test::uniqueTempFolder ("safe-files");
    void TearDown() override { folder.deleteRecursively(); }

    juce::StringArray names() const
    {
        juce::StringArray list;
        // Two passes, plain names first and dot names second, so a hidden temporary left behind
        // shows up too. Sorting makes the result independent of the order on disk.
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
            list.add (f.getFileName());
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
            list.add (f.getFileName());
        list.sort (false);
        return list;
    }
};
} // namespace

TEST_F (SafeFiles, AFailedWriteLeavesTheOldFileAndNoPartOfTheNew)
{
    const auto target = folder.getChildFile ("take.wav");
    ASSERT_TRUE (target.replaceWithText ("the earlier render"));

    // Half written, then the disk is full.
    EXPECT_FALSE (writeReplacing (target, [] (const juce::File& temporary)
    {
        temporary.replaceWithText ("half of a new");
        return false;
    }));
    EXPECT_EQ (target.loadFileAsString(), "the earlier render");
    // The half-written temporary must be gone as well, not just kept out of the target.
    EXPECT_EQ (names(), juce::StringArray ("take.wav"));

    EXPECT_TRUE (writeReplacingStream (target, [] (juce::OutputStream& out) { out << "the new render"; }));
    EXPECT_EQ (target.loadFileAsString(), "the new render");
    EXPECT_EQ (names(), juce::StringArray ("take.wav"));
}

TEST_F (SafeFiles, WhatIsNoRegularFileIsNeverReplaced)
{
    const auto pipe = folder.getChildFile ("pipe");
    // Opening a pipe for writing waits for a reader, so such a target has to be refused before it
    // is opened.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto full = folder.getChildFile ("full folder");
    ASSERT_TRUE (full.getChildFile ("inside").create());
    // Listed beside the full one because an empty folder can be deleted much like a file, where a
    // full one resists.
    const auto empty = folder.getChildFile ("empty folder");
    ASSERT_TRUE (empty.createDirectory());
    const auto link = folder.getChildFile ("link");
    ASSERT_TRUE (pipe.createSymbolicLink (link, true));

    for (const auto& target : { pipe, full, empty, link, juce::File ("/dev/null") })
    {
        bool called = false;
        EXPECT_FALSE (isReplaceable (target)) << target.getFullPathName();
        // The callback would report success, so false can come only from the refusal of the
        // target; called shows that it did not run.
        EXPECT_FALSE (writeReplacing (target, [&called] (const juce::File&) { return called = true; })) << target.getFullPathName();
        EXPECT_FALSE (called);
    }
    struct stat info;
    ASSERT_EQ (::stat (pipe.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    EXPECT_TRUE (empty.isDirectory());
    // A path where nothing exists yet may be written.
    EXPECT_TRUE (isReplaceable (folder.getChildFile ("new.wav")));
}

TEST_F (SafeFiles, SettingsJuceCannotReadSafelyStartFromDefaults)
{
    // The tags are left unclosed; 200000 of them at three characters each make about 600 KB.
    auto deep = [] (int depth) { juce::String s = "<PROPERTIES>"; return s + juce::String::repeatedString ("<a>", depth); };
    // The first value holds escaped XML, so the ordinary escapes must still be read here.
    const auto good = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"audio\" val=\"&lt;DEVICESETUP deviceType=&quot;JACK&quot;/&gt;\"/>\n"
                                    "  <VALUE name=\"scale\" val=\"0.75\"/>\n</PROPERTIES>\n");
    const struct { const char* what; juce::String text; bool reads; } cases[] = {
        { "the program's own", good, true },
        { "nested 200,000 deep", deep (200000), false },
        { "a value of 1.9 MB of entities", "<PROPERTIES><VALUE name=\"audio\" val=\"" + juce::String::repeatedString ("&amp;", 380000) + "\"/></PROPERTIES>", false },
        { "entities declared", "<!DOCTYPE P [<!ENTITY a \"aaaa\">]><PROPERTIES><VALUE name=\"scale\" val=\"&a;\"/></PROPERTIES>", false },
        { "not XML", "scale=0.75", false },
    };
    juce::PropertiesFile::Options options;
    // A negative delay turns off the timed save, so nothing is written until a save is asked for.
    options.millisecondsBeforeSaving = -1;
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("settings.xml");
        ASSERT_TRUE (file.replaceWithText (c.text)) << c.what;
        const auto settings = openSettings (file, options);
        ASSERT_NE (settings, nullptr) << c.what;
        // 0.75 stands in the good file and 1.0 is the default passed here, which shows that no
        // value came from a rejected one.
        EXPECT_EQ (settings->getDoubleValue ("scale", 1.0), c.reads ? 0.75 : 1.0) << c.what;
        EXPECT_EQ (folder.getChildFile ("settings unreadable.xml").existsAsFile(), ! c.reads) << c.what;
        if (! c.reads)
            EXPECT_EQ (folder.getChildFile ("settings unreadable.xml").loadFileAsString(), c.text) << c.what;
        // Removed so that the next round's check cannot find the file this round left.
        folder.getChildFile ("settings unreadable.xml").deleteFile();
    }

    // A folder in its place is neither read nor replaced.
    const auto taken = folder.getChildFile ("taken.xml");
    ASSERT_TRUE (taken.getChildFile ("inside").create());
    auto settings = openSettings (taken, options);
    // The new value is held in memory, and save fails rather than put a file where the folder is.
    settings->setValue ("scale", 0.5);
    EXPECT_FALSE (settings->save());
    EXPECT_TRUE (taken.getChildFile ("inside").existsAsFile());
}
