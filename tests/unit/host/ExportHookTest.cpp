/*
 * Checks the status line exportText builds from an export result and a number: with 0 the file
 * stands AS IT IS, with 8 it gains STEMS, and a failed export shows its error instead.
 */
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
    EXPECT_EQ (exportText (done, 8), "EXPORTED  |  NIGHT SET.als + STEMS  |  3 THINGS TO SET BY HAND: SEE ABOUT THIS EXPORT.txt");

    exporter::Result failed;
    failed.error = "NO ABLETON LIVE IN /APPLICATIONS";
    EXPECT_EQ (exportText (failed, 8), "EXPORT TO ABLETON  |  NO ABLETON LIVE IN /APPLICATIONS");
}
