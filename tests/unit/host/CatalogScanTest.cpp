/*
 * Scans plug-ins in a child process and checks what survives when one crashes, hangs or is no
 * plug-in at all. runChild starts the program by hand and reads its report; the other tests go
 * through Catalog and look at the product names and at the blacklist in the cache file.
 */
#include "CatalogHome.h"

namespace vesk::test
{
namespace
{
struct ChildRun
{
    // Stays -1 when the program did not start or did not end within the time limit.
    int exitCode = -1;
    std::unique_ptr<juce::XmlElement> report;
};

ChildRun runChild (const juce::StringArray& args)
{
    juce::ChildProcess child;
    ChildRun run;

    if (! child.start (args, 0) || ! child.waitForProcessToFinish (30000))
        return run;

    run.exitCode = (int) child.getExitCode();

    // The fifth argument is the path of the report; the run with too few arguments has none.
    if (args.size() > 4)
        run.report = juce::parseXML (juce::File (args[4]));

    return run;
}
} // namespace

TEST_F (CatalogHome, ScanChildReportsTheTypesOfOnePlugin)
{
    const auto out = home.getChildFile ("report.xml");
    auto run = runChild ({ VESK_HOST_EXE, "--scan-one", "VST3", built ("VESK TORVEL").getFullPathName(),
                           out.getFullPathName() });
    EXPECT_EQ (run.exitCode, 0);
    ASSERT_NE (run.report, nullptr);
    ASSERT_EQ (run.report->getNumChildElements(), 1);
    juce::PluginDescription d;
    ASSERT_TRUE (d.loadFromXml (*run.report->getChildElement (0)));
    EXPECT_EQ (d.name, "VESK TORVEL");
    EXPECT_EQ (d.manufacturerName, "Quarnwick");
    EXPECT_EQ (d.fileOrIdentifier, built ("VESK TORVEL").getFullPathName());

    // Not a plug-in: an empty report, which is no reason for the blacklist.
    run = runChild ({ VESK_HOST_EXE, "--scan-one", "VST3", home.getChildFile ("VESK NONE.vst3").getFullPathName(),
                      out.getFullPathName() });
    EXPECT_EQ (run.exitCode, 0);
    ASSERT_NE (run.report, nullptr);
    // The first run left one type in the same file, so zero shows that it was written anew.
    EXPECT_EQ (run.report->getNumChildElements(), 0);

    // Too few arguments: a usage error and no report.
    ASSERT_TRUE (out.deleteFile());
    run = runChild ({ VESK_HOST_EXE, "--scan-one", "VST3" });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_FALSE (out.exists());
}

TEST_F (CatalogHome, CrashingAndHangingPluginsAreBlacklistedAndTheScanGoesOn)
{
    install ("VESK TORVEL");
    install ("VESK NIMRA");
    const auto crasher = install ("VESK CRASHER", {}, true);
    const auto hanger = install ("VESK HANGER", {}, true);

    {
        // A short limit for the plug-in that hangs. The block ends this catalog, so the next one
        // has to take the blacklist from the file.
        auto catalog = makeCatalog (4000);
        catalog->scan (false);
        EXPECT_EQ (names (*catalog), juce::StringArray ({ "VESK NIMRA", "VESK TORVEL" }));
    }

    auto blacklisted = cachedFiles ("BLACKLISTED");
    blacklisted.sort (false);
    juce::StringArray bad;
    bad.add (crasher.getFullPathName());
    bad.add (hanger.getFullPathName());
    EXPECT_EQ (blacklisted, bad);
    EXPECT_EQ (cachedFiles().size(), 2);

    // Good plug-ins in their places now: a scan that looked at them again would list them.
    ASSERT_TRUE (crasher.deleteFile());
    ASSERT_TRUE (hanger.deleteFile());
    // Installed without patches, these two would be listed under their own names, VESK MERKAL and
    // VESK PLEXA.
    installPatched ("VESK MERKAL", "VESK CRASHER");
    installPatched ("VESK PLEXA", "VESK HANGER");

    auto catalog = makeCatalog (4000);
    catalog->scan (false);
    EXPECT_EQ (names (*catalog), juce::StringArray ({ "VESK NIMRA", "VESK TORVEL" }));
    catalog->scan (true);  // forgets the types, keeps the blacklist
    EXPECT_EQ (names (*catalog), juce::StringArray ({ "VESK NIMRA", "VESK TORVEL" }));
    EXPECT_EQ (cachedFiles ("BLACKLISTED").size(), 2);
}

TEST_F (CatalogHome, WithoutAScanChildThePluginIsDescribedInProcess)
{
    install ("VESK TORVEL");
    Catalog catalog (Catalog::ScanChild { home.getChildFile ("no-such-vesk-host"), 4000 });
    catalog.scan (false);
    EXPECT_EQ (names (catalog), juce::StringArray ({ "VESK TORVEL" }));
    // The child that could not start must not count against the plug-in.
    EXPECT_TRUE (cachedFiles ("BLACKLISTED").isEmpty());
}
} // namespace vesk::test
