#pragma once

#include "host/ZanjaraCatalog.h"
#include "support/TempFolder.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk::test
{
using vesk::zanjara::Catalog;
using vesk::zanjara::ProductInfo;

/** A private HOME per test with an empty ~/.vst3, into which a test puts the bundles it wants.
    The catalog reads both its cache folder and the VST3 folder through HOME. */
class CatalogHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* h = std::getenv ("HOME"))
            oldHome = h;

        home = vesk::test::uniqueTempFolder ("vesk-home");
        ASSERT_TRUE (plugins().createDirectory());
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (oldHome.empty())
            ::unsetenv ("HOME");
        else
            ::setenv ("HOME", oldHome.c_str(), 1);

        home.deleteRecursively();
    }

    juce::File plugins() const { return home.getChildFile (".vst3"); }
    static juce::File cacheFile() { return Catalog::settingsFolder().getChildFile ("plugins.xml"); }

    static juce::File built (const juce::String& name, bool bad = false)
    {
        return juce::File (bad ? VESK_BAD_PRODUCTS_DIR : VESK_PRODUCTS_DIR).getChildFile (name + ".vst3");
    }

    /** Puts a built bundle (as a link) into the VST3 folder, in a subfolder when given. */
    juce::File install (const juce::String& name, const juce::String& subfolder = {}, bool bad = false)
    {
        const auto from = built (name, bad);
        EXPECT_TRUE (from.isDirectory()) << from.getFullPathName() << " is not built";
        auto folder = subfolder.isEmpty() ? plugins() : plugins().getChildFile (subfolder);
        folder.createDirectory();
        const auto to = folder.getChildFile (name + ".vst3");
        EXPECT_TRUE (from.createSymbolicLink (to, true));
        return to;
    }

    /** A copy of a built bundle under another bundle name, with byte strings of its binary
        replaced (a shorter replacement is padded with NULs): another maker, another name. */
    juce::File installPatched (const juce::String& name, const juce::String& newName,
                               const std::vector<std::pair<std::string, std::string>>& patches = {})
    {
        const auto so = built (name).getChildFile ("Contents/" VESK_BUNDLE_ARCH).getChildFile (name + ".so");
        juce::MemoryBlock data;
        EXPECT_TRUE (so.loadFileAsData (data)) << so.getFullPathName() << " is not built";
        auto* bytes = static_cast<char*> (data.getData());
        const std::string_view all (bytes, data.getSize());

        for (const auto& [from, to] : patches)
        {
            EXPECT_LE (to.size(), from.size());
            std::string padded = to;
            padded.resize (from.size(), '\0');
            int hits = 0;

            for (auto at = all.find (from); at != std::string_view::npos; at = all.find (from, at + 1), ++hits)
                std::copy (padded.begin(), padded.end(), bytes + at);

            EXPECT_GT (hits, 0) << from << " is not in " << so.getFullPathName();
        }

        const auto bundle = plugins().getChildFile (newName + ".vst3");
        const auto out = bundle.getChildFile ("Contents/" VESK_BUNDLE_ARCH).getChildFile (newName + ".so");
        EXPECT_TRUE (out.getParentDirectory().createDirectory());
        EXPECT_TRUE (out.replaceWithData (data.getData(), data.getSize()));
        out.setExecutePermission (true);
        return bundle;
    }

    static std::unique_ptr<Catalog> makeCatalog (int timeoutMs = 20000)
    {
        return std::make_unique<Catalog> (Catalog::ScanChild { juce::File (VESK_HOST_EXE), timeoutMs });
    }

    static juce::StringArray names (const Catalog& catalog)
    {
        juce::StringArray out;

        for (const auto& p : catalog.products())
            out.add (p.name);

        return out;
    }

    /** The files of the cached types and the blacklisted identifiers, as "plugins.xml" holds them. */
    static juce::StringArray cachedFiles (const juce::String& tag = "PLUGIN")
    {
        juce::StringArray out;

        if (auto xml = juce::parseXML (cacheFile()))
            for (auto* e : xml->getChildWithTagNameIterator (tag))
                out.add (e->getStringAttribute (tag == "PLUGIN" ? "file" : "id"));

        return out;
    }

    juce::File home;
    std::string oldHome;
};
} // namespace vesk::test
