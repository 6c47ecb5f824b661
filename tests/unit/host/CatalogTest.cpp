/*
 * Checks how Catalog turns plug-in descriptions into products, lists and finds them, caches them
 * and makes instances. The rule test feeds hand-made descriptions to infoFor; the rest work in a
 * private home, where most install bundles, scan, and compare the product list with the cache
 * file. Duplicates and other makers' plug-ins are cached but not listed. A second catalog in the
 * same home starts from the cache the first one left.
 */
#include "CatalogHome.h"

namespace vesk::test
{
namespace
{
// The first four values describe the plug-in, the last three are what infoFor must make of them.
struct KindCase
{
    const char* category;
    bool instrument;
    int ins, outs;
    const char* kind;
    int wantIns, wantOuts;
};

juce::PluginDescription describe (const KindCase& c)
{
    juce::PluginDescription d;
    d.name = "VESK CASE";
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = "/somewhere/VESK CASE.vst3";
    d.manufacturerName = "Quarnwick";
    d.category = c.category;
    d.isInstrument = c.instrument;
    d.numInputChannels = c.ins;
    d.numOutputChannels = c.outs;
    return d;
}
} // namespace

TEST (CatalogInfoFor, KindComesFromTheFirstRuleThatMatches)
{
    // When neither the category nor the flag tells, the channels decide: 2 in and 2 out make an
    // effect, 0 in and 2 out an instrument, and no outputs a MIDI tool, even with 1 in. The
    // category with a generator in it gives MIDI with its 2 outputs kept, although it also names
    // an instrument.
    const KindCase cases[] = {
        { "Fx|Reverb", false, 2, 2, "EFFECT", 2, 2 },
        { "Fx", false, 0, 0, "EFFECT", 2, 2 },          // an effect that reports nothing gets stereo
        { "Effect", true, 1, 1, "EFFECT", 1, 1 },       // the category wins over the instrument flag
        { "fx", false, 0, 2, "INSTRUMENT", 0, 2 },      // "Fx" is exact case
        { "MidiEffects", true, 0, 0, "MIDI", 0, 0 },
        { "Instrument|Generator", false, 0, 2, "MIDI", 0, 2 },
        { "Instrument|Drum", false, 0, 2, "INSTRUMENT", 0, 2 },
        { "Synth", false, 0, 2, "INSTRUMENT", 0, 2 },
        { "", true, 0, 0, "INSTRUMENT", 0, 2 },         // an instrument without outputs gets two
        { "", false, 0, 0, "MIDI", 0, 0 },              // nothing out: a MIDI tool, outs stay 0
        { "Spatial", false, 1, 0, "MIDI", 1, 0 },
        { "", false, 2, 2, "EFFECT", 2, 2 },
        { "", false, 0, 2, "INSTRUMENT", 0, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.category) + (c.instrument ? " (instrument)" : "") + " " + juce::String (c.ins)
                      + "/" + juce::String (c.outs));
        const auto d = describe (c);
        const auto info = Catalog::infoFor (d);
        EXPECT_EQ (info.kind, juce::String (c.kind));
        EXPECT_EQ (info.ins, c.wantIns);
        EXPECT_EQ (info.outs, c.wantOuts);
        // An instrument takes MIDI but is no MIDI tool; for an effect both are false.
        EXPECT_EQ (info.takesMidi, info.kind != "EFFECT");
        EXPECT_EQ (info.midiTool, info.kind == "MIDI");
        EXPECT_EQ (info.name, d.name);
        EXPECT_EQ (info.format, d.pluginFormatName);
        EXPECT_EQ (info.identifier, d.createIdentifierString());
    }
}

TEST_F (CatalogHome, SettingsFolderIsUnderTheUsersConfig)
{
    // Follows the HOME that SetUp sets, which keeps the tests away from the user's own cache.
    EXPECT_EQ (Catalog::settingsFolder(), home.getChildFile (".config/Quarnwick/VESK ZANJARA"));
}

TEST_F (CatalogHome, ScanListsOneProductPerNameInByteOrder)
{
    for (auto name : { "VESK TORVEL", "VESK PLEXA", "VESK MERKAL", "VESK ILVEN", "VESK NIMRA", "VESK QUEBRIL",
                       "VESK SUMBRA", "VESK ROTHEN" })
        install (name);

    install ("VESK TORVEL", "again");  // the same product twice: one entry
    // Both names have ten bytes, and one letter changes. The list shows the patched name inside
    // the binary, not the name of the bundle, VESK LOWER.
    installPatched ("VESK PLEXA", "VESK LOWER", { { "VESK PLEXA", "VESK pLEXA" } });

    auto catalog = makeCatalog();
    EXPECT_TRUE (catalog->products().empty()) << "an empty cache is no reason to scan by itself";
    catalog->scan (false);

    // Lower case after every upper case: bytes, not a case-blind or natural order.
    EXPECT_EQ (names (*catalog),
               juce::StringArray ({ "VESK ILVEN", "VESK MERKAL", "VESK NIMRA", "VESK PLEXA", "VESK QUEBRIL",
                                    "VESK ROTHEN", "VESK SUMBRA", "VESK TORVEL", "VESK pLEXA" }));
    // Eight names, the second link to VESK TORVEL and the patched copy make 10 cached files; the
    // two links share one entry, so 9 are listed.
    EXPECT_EQ (cachedFiles().size(), 10);

    for (const auto& p : catalog->products())
    {
        EXPECT_EQ (p.format, "VST3");
        EXPECT_TRUE (p.identifier.startsWith ("VST3-" + p.name + "-")) << p.identifier;
    }

    ProductInfo p;
    ASSERT_TRUE (catalog->find ("VESK ILVEN", {}, p));
    EXPECT_EQ (p.kind, "MIDI");
    EXPECT_TRUE (p.midiTool);
    EXPECT_EQ (p.outs, 0);
    ASSERT_TRUE (catalog->find ("VESK TORVEL", {}, p));
    EXPECT_EQ (p.kind, "INSTRUMENT");
    EXPECT_TRUE (p.takesMidi);
    EXPECT_EQ (p.outs, 2);
    ASSERT_TRUE (catalog->find ("VESK NIMRA", {}, p));
    EXPECT_EQ (p.kind, "EFFECT");
    EXPECT_FALSE (p.takesMidi);
    EXPECT_EQ (p.ins, 2);
    EXPECT_EQ (p.outs, 2);
}

TEST_F (CatalogHome, AnotherMakersBundleIsCachedFoundButNeverListed)
{
    install ("VESK TORVEL");
    // The compiler keeps the maker's name whole in the data and, copied inline, in eight-byte
    // pieces in the code: the first piece is in both.
    const auto other = installPatched ("VESK NIMRA", "VESK OTHER",
                                       { { "Quarnwic", "Elsewher" }, { "VESK NIMRA", "VESK OTHER" } });
    // Not a VESK file name: never even loaded.
    built ("VESK MERKAL").createSymbolicLink (plugins().getChildFile ("MERKAL.vst3"), true);

    auto catalog = makeCatalog();
    catalog->scan (false);

    EXPECT_EQ (names (*catalog), juce::StringArray ({ "VESK TORVEL" }));
    EXPECT_TRUE (cachedFiles().contains (other.getFullPathName()));
    // VESK TORVEL and the other maker's copy; the link called MERKAL.vst3 is not among them.
    EXPECT_EQ (cachedFiles().size(), 2);

    juce::PluginDescription d;
    ASSERT_TRUE (catalog->description ("VESK OTHER", "VST3", d));
    EXPECT_TRUE (d.manufacturerName.startsWith ("Elsewher")) << d.manufacturerName;
    // description wants the exact format, unlike find, which falls back on the name of a listed
    // product.
    EXPECT_FALSE (catalog->description ("VESK OTHER", "AudioUnit", d));

    ProductInfo p;
    ASSERT_TRUE (catalog->find ("VESK OTHER", "VST3", p));
    EXPECT_EQ (p.format, "VST3");
    // d still holds the VST3 plug-in, so the failed call above must have left it untouched.
    EXPECT_EQ (p.identifier, d.createIdentifierString());
    EXPECT_EQ (p.kind, "EFFECT");
    EXPECT_FALSE (catalog->find ("VESK OTHER", {}, p)) << "by name alone only listed products are found";
}

TEST_F (CatalogHome, VeskHidesVesk2)
{
    // The shorter name is padded with NULs, so it ends after four letters: the plug-in calls
    // itself just VESK.
    const auto vesk = installPatched ("VESK PLEXA", "VESK ONE", { { "VESK PLEXA", "VESK" } });
    installPatched ("VESK MERKAL", "VESK TWO", { { "VESK MERKAL", "VESK 2" } });
    install ("VESK NIMRA");

    {
        // This catalog ends with the block; the next one starts from the file it wrote.
        auto catalog = makeCatalog();
        catalog->scan (false);
        EXPECT_EQ (names (*catalog), juce::StringArray ({ "VESK", "VESK NIMRA" }));
    }

    // A cached plug-in gone at start: a forced scan, and "VESK 2" alone is listed.
    ASSERT_TRUE (vesk.deleteRecursively());
    auto catalog = makeCatalog();
    EXPECT_EQ (names (*catalog), juce::StringArray ({ "VESK 2", "VESK NIMRA" }));
    EXPECT_FALSE (cachedFiles().contains (vesk.getFullPathName()));
}

TEST_F (CatalogHome, FindPrefersTheFormatThenTheName)
{
    install ("VESK TORVEL");
    auto catalog = makeCatalog();
    catalog->scan (false);
    ASSERT_EQ (catalog->products().size(), 1u);
    const auto listed = catalog->products().front();

    // Nothing here is cached as AudioUnit, and an empty format names none; both fall back on the
    // name and report the real format.
    for (auto format : { "VST3", "", "AudioUnit" })
    {
        SCOPED_TRACE (format);
        ProductInfo p;
        ASSERT_TRUE (catalog->find ("VESK TORVEL", format, p));
        EXPECT_EQ (p.identifier, listed.identifier);
        EXPECT_EQ (p.format, "VST3");
        EXPECT_EQ (p.kind, "INSTRUMENT");
    }

    ProductInfo untouched;
    // A failed find must leave the caller's product as it was.
    untouched.name = "UNTOUCHED";
    EXPECT_FALSE (catalog->find ("vesk torvel", "VST3", untouched)) << "names compare exactly";
    EXPECT_FALSE (catalog->find ("VESK NOWHERE", {}, untouched));
    EXPECT_EQ (untouched.name, "UNTOUCHED");
}

TEST_F (CatalogHome, UnknownIdentifierIsNotOnThisComputerAndStartsNoScan)
{
    // Made before the install, so its list is empty and the identifier below is unknown to it.
    auto catalog = makeCatalog();
    install ("VESK TORVEL");  // a scan would find it

    ProductInfo info;
    info.name = "VESK TORVEL";
    info.format = "VST3";
    info.identifier = "VST3-VESK TORVEL-0-0";
    juce::String error;
    EXPECT_EQ (catalog->make (info, 44100.0, 512, error), nullptr);
    EXPECT_EQ (error, "NOT ON THIS COMPUTER");
    EXPECT_TRUE (catalog->products().empty());
    // A scan would have written this file.
    EXPECT_FALSE (cacheFile().exists());
}

TEST_F (CatalogHome, MakeOfADeletedPluginRescansOnceAndMakesWhatRemains)
{
    // Two links to one bundle: same name, different paths. The identifier contains a hash of the
    // path, so the two differ in it.
    install ("VESK TORVEL", "a");
    install ("VESK TORVEL", "b");
    auto catalog = makeCatalog();
    catalog->scan (false);
    ASSERT_EQ (catalog->products().size(), 1u);
    const auto first = catalog->products().front();

    {
        juce::String error;
        auto instance = catalog->make (first, 44100.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
        EXPECT_EQ (instance->getName(), "VESK TORVEL");
    }

    juce::PluginDescription d;
    ASSERT_TRUE (catalog->description ("VESK TORVEL", "VST3", d));
    // Removes the link behind the listed product and leaves the other one; the built bundle itself
    // is not touched.
    ASSERT_TRUE (juce::File (d.fileOrIdentifier).deleteFile());

    juce::String error;
    // first still carries the identifier of the deleted path, so the catalog has to scan again and
    // settle for the same name at the other path.
    auto instance = catalog->make (first, 44100.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    EXPECT_EQ (instance->getName(), "VESK TORVEL");
    instance.reset();

    ASSERT_EQ (catalog->products().size(), 1u);
    const auto second = catalog->products().front();
    EXPECT_NE (second.identifier, first.identifier);
    EXPECT_EQ (cachedFiles().size(), 1);
    EXPECT_FALSE (cachedFiles().contains (d.fileOrIdentifier));

    // Nothing of that name left: null, with the framework's reason.
    ASSERT_TRUE (catalog->description ("VESK TORVEL", "VST3", d));
    ASSERT_TRUE (juce::File (d.fileOrIdentifier).deleteFile());
    // Cleared, so that the text checked below comes from this call.
    error = {};
    EXPECT_EQ (catalog->make (second, 44100.0, 512, error), nullptr);
    EXPECT_TRUE (error.isNotEmpty());
    // That answer is for identifiers the catalog does not know; this one was known until its file
    // went.
    EXPECT_NE (error, "NOT ON THIS COMPUTER");
    EXPECT_TRUE (catalog->products().empty());
}

TEST_F (CatalogHome, WarmStartLoadsNothingAndADeletedCacheMeansAScan)
{
    install ("VESK TORVEL");
    // The catalog lives for this statement; the cache file is what remains of it.
    makeCatalog()->scan (false);
    ASSERT_TRUE (cacheFile().existsAsFile());

    // Added after the cache was written: a start from the cache does not see it.
    install ("VESK NIMRA");
    EXPECT_EQ (names (*makeCatalog()), juce::StringArray ({ "VESK TORVEL" }));

    ASSERT_TRUE (cacheFile().deleteFile());
    auto catalog = makeCatalog();
    EXPECT_TRUE (catalog->products().empty()) << "so the application scans";
    catalog->scan (false);
    EXPECT_EQ (names (*catalog), juce::StringArray ({ "VESK NIMRA", "VESK TORVEL" }));
    EXPECT_TRUE (cacheFile().existsAsFile());
}
} // namespace vesk::test
