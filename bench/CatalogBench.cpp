// Start-up cost of the product catalog: a warm start from "plugins.xml" (no plug-in
// loaded) against a cold scan of the eight products, each described in a child process,
// and, for the price of that safety, the same scan in-process.

#include "host/ZanjaraCatalog.h"
#include <juce_events/juce_events.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
using vesk::zanjara::Catalog;

// Both the bundles linked into the temporary HOME and the count the exit code checks against, so a
// name added here raises both.
const char* const kProducts[] = { "VESK TORVEL", "VESK PLEXA",  "VESK MERKAL", "VESK ILVEN",
                                  "VESK NIMRA",  "VESK QUEBRIL", "VESK SUMBRA", "VESK ROTHEN" };

struct Figures
{
    double median = 0, min = 0, max = 0;
    // From the last run only; earlier runs' counts are overwritten.
    size_t listed = 0;
};

// Needs at least one run, since the median, front and back are read from the sorted times. The
// median is the element at runs / 2: the third of 5, and the 26th of 50, the upper of the two
// middle ones.
Figures measure (int runs, const std::function<size_t()>& once)
{
    std::vector<double> ms;
    Figures f;

    for (int i = 0; i < runs; ++i)
    {
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        f.listed = once();
        ms.push_back (juce::Time::getMillisecondCounterHiRes() - t0);
    }

    std::sort (ms.begin(), ms.end());
    f.median = ms[ms.size() / 2];
    f.min = ms.front();
    f.max = ms.back();
    return f;
}

void print (const char* what, int runs, const Figures& f)
{
    std::printf ("%-44s median %9.2f ms  min %9.2f ms  max %9.2f ms  (%d runs, %zu products)\n", what, f.median, f.min,
                 f.max, runs, f.listed);
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juceRunning;

    // Copied into a string because the later setenv may invalidate the pointer getenv returned.
    const std::string oldHome = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("vesk-catalog-bench", {}, false);
    const auto plugins = home.getChildFile (".vst3");
    plugins.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    for (auto name : kProducts)
    {
        const auto bundle = juce::File (VESK_PRODUCTS_DIR).getChildFile (juce::String (name) + ".vst3");

        // The directory check comes first because a symbolic link can be made to a target that
        // does not exist.
        if (! bundle.isDirectory() || ! bundle.createSymbolicLink (plugins.getChildFile (bundle.getFileName()), true))
        {
            std::fprintf (stderr, "%s is not built\n", bundle.getFullPathName().toRawUTF8());
            home.deleteRecursively();
            return 1;
        }
    }

    const auto cache = Catalog::settingsFolder().getChildFile ("plugins.xml");
    const Catalog::ScanChild child { juce::File (VESK_HOST_EXE), 20000 };
    // Nothing creates this file in the fresh folder, so there is no child program to start.
    const Catalog::ScanChild noChild { home.getChildFile ("no-child"), 20000 };

    // Deletes the cache and builds a new Catalog on each run, so no run profits from the one
    // before it.
    auto coldScan = [&] (const Catalog::ScanChild& how)
    {
        cache.deleteFile();
        Catalog catalog (how);
        catalog.scan (false);
        return catalog.products().size();
    };

    const int coldRuns = 5, warmRuns = 50;
    // Must run before the warm case: the last cold scan leaves the cache that the warm runs read.
    const auto cold = measure (coldRuns, [&] { return coldScan (child); });
    // Times construction and the product count alone; scan is not called.
    const auto warm = measure (warmRuns, [&] { return Catalog (child).products().size(); });
    // Last: it leaves the eight plug-ins loaded in this process.
    const auto inProcess = measure (coldRuns, [&] { return coldScan (noChild); });

    std::printf ("catalog: %d products, cache %s\n", (int) std::size (kProducts), cache.getFullPathName().toRawUTF8());
    print ("warm start (cache, no plug-in loaded)", warmRuns, warm);
    print ("cold scan, one child process per plug-in", coldRuns, cold);
    print ("cold scan, in-process (no crash safety)", coldRuns, inProcess);

    if (oldHome.empty())
        ::unsetenv ("HOME");
    else
        ::setenv ("HOME", oldHome.c_str(), 1);

    // Symbolic links are removed without being followed, so the built bundles stay.
    home.deleteRecursively();
    // The in-process count is printed but does not affect the exit code.
    return cold.listed == std::size (kProducts) && warm.listed == cold.listed ? 0 : 1;
}
