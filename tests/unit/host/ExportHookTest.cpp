#include "host/app/ExportHook.h"
#include <gtest/gtest.h>

using namespace vesk::zanjara;

TEST (ExportHook, StatusTexts)
{
    exporter::Result done;
    done.ok = true;
    done.als = juce::File ("/tmp/out/NIGHT SET.als");
    EXPECT_EQ (exportText (done, 0), "EXPORTED  |  NIGHT SET.als  |  AS IT IS");

    done.notes = { "a", "b", "c" };
    done.stems = juce::File ("/tmp/out/STEMS");
    EXPECT_EQ (exportText (done, 8), "EXPORTED  |  NIGHT SET.als + STEMS  |  3 THINGS TO SET BY HAND: SEE ABOUT THIS EXPORT.txt");

    // What could not be written is said; stems are claimed only when they were written.
    exporter::Result partly = done;
    partly.stems = juce::File();
    partly.unwritten = { "STEMS", "ABOUT THIS EXPORT.txt" };
    EXPECT_EQ (exportText (partly, 8), "EXPORTED  |  NIGHT SET.als  |  COULDN'T WRITE STEMS, ABOUT THIS EXPORT.txt  |  3 THINGS TO SET BY HAND");

    exporter::Result failed;
    failed.error = "NO ABLETON LIVE IN /APPLICATIONS";
    EXPECT_EQ (exportText (failed, 8), "EXPORT TO ABLETON  |  NO ABLETON LIVE IN /APPLICATIONS");
}
