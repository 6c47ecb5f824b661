/*
 * Checks the built-in rigs against a fake product maker, so the results don't depend on what is
 * installed on the machine. A rig is looked up by name, built into a ValueTree from the products
 * the maker lists, and then read back property by property: fields first, then the gates that
 * point at those fields by uid. Uids differ from build to build, so comparing two builds goes
 * through a text form with the uids blanked out.
 */
#include "engine/RigNames.h"
#include "engine/ZanjaraFactory.h"
#include "support/TestDoubles.h"
#include <gtest/gtest.h>

using namespace vesk::zanjara;
using vesk::test::TestMaker;

namespace
{
// Returns a reference into the list behind factory::rigs(), so that list has to outlive the call.
// An unknown name throws, which fails the test at once with a clear message.
const factory::Rig& rigNamed (const juce::String& name)
{
    for (const auto& r : factory::rigs())
        if (r.name == name)
            return r;
    throw std::runtime_error ("no such factory rig");
}

TestMaker makerOf (std::initializer_list<ProductInfo> products)
{
    TestMaker maker;
    maker.list = products;
    return maker;
}

// Everything but the uids, so two builds can be compared.
juce::String withoutUids (juce::ValueTree tree)
{
    // A ValueTree is a handle to shared data, so stripping the argument itself would change the
    // caller's rig.
    auto copy = tree.createCopy();
    std::function<void (juce::ValueTree)> strip = [&] (juce::ValueTree t)
    {
        t.removeProperty (rig::uid, nullptr);
        for (auto c : t)
            strip (c);
    };
    strip (copy);
    auto text = copy.toXmlString();
    // Gates name their ends as "field:" plus a uid, and removing the uid property leaves those
    // strings alone. They are replaced in the text instead, with the uids read from the untouched
    // tree because the copy has lost them.
    for (const auto& f : tree.getChildWithName (rig::FIELDS))
        text = text.replace (f[rig::uid].toString(), "UID");
    return text;
}
} // namespace

TEST (FactoryRigs, TheSixInOrderWithTheirNeeds)
{
    const juce::StringArray names { "AGUA PRIMERA", "CAMPANARIO", "EL RIO", "NOCHE LARGA", "DOS BUEYES", "TIERRA Y SAL" };
    // Asserted, not just expected, because the loop below indexes up to 5.
    ASSERT_EQ (factory::rigs().size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (factory::rigs()[(size_t) i].name, names[i]);
    EXPECT_EQ (rigNamed ("NOCHE LARGA").needs, juce::StringArray ({ "VESK MERKAL", "VESK NIMRA", "VESK QUEBRIL", "VESK SUMBRA" }));
    EXPECT_EQ (rigNamed ("EL RIO").description, "WHATEVER COMES IN ON INPUTS 1-2 (A SYNTH, A MIC, A BOX) GOES INTO THE CLOUD");
}

TEST (FactoryRigs, AguaPrimeraWithEverythingInstalled)
{
    auto maker = makerOf ({ TestMaker::info ("VESK TORVEL", "INSTRUMENT"), TestMaker::info ("VESK NIMRA", "EFFECT") });
    const auto tree = rigNamed ("AGUA PRIMERA").build (maker);
    EXPECT_EQ (tree[rig::name].toString(), "AGUA PRIMERA");
    EXPECT_EQ ((double) tree[rig::tempo], 112.0);

    const auto fields = tree.getChildWithName (rig::FIELDS);
    ASSERT_EQ (fields.getNumChildren(), 2);
    const auto torvel = fields.getChild (0), nimra = fields.getChild (1);
    EXPECT_EQ (torvel[rig::format].toString(), "VST3");
    // This is 0.6f widened to double: the level passed through a float, so comparing with a plain
    // 0.6 would fail. The 0.35 amount further down is written out for the same reason.
    EXPECT_EQ ((double) torvel[rig::level], 0.6000000238418579);
    EXPECT_FALSE (torvel.hasProperty (rig::ret));
    EXPECT_TRUE ((bool) nimra[rig::ret]);

    const auto gates = tree.getChildWithName (rig::GATES);
    ASSERT_EQ (gates.getNumChildren(), 3);
    const auto t = "field:" + torvel[rig::uid].toString(), n = "field:" + nimra[rig::uid].toString();
    // The instrument goes to the output dry and also into the effect, whose return goes to the
    // same output. Gate 1 is therefore the send, and the only one whose amount is checked.
    const juce::String ends[][2] = { { t, "out:1" }, { t, n }, { n, "out:1" } };
    for (int i = 0; i < 3; ++i)
    {
        const auto g = gates.getChild (i);
        EXPECT_EQ (g[rig::kind].toString(), "audio");
        EXPECT_EQ (g[rig::src].toString(), ends[i][0]);
        EXPECT_EQ (g[rig::dst].toString(), ends[i][1]);
        EXPECT_TRUE ((bool) g[rig::on]);
    }
    EXPECT_EQ ((double) gates.getChild (1)[rig::amount], 0.3499999940395355);
}

// What the maker reports for an installed product wins over the rig's own defaults. The two fields
// it doesn't know still get built, with VST3 and a kind supplied by the rig.
TEST (FactoryRigs, FormatsAndKindsComeFromTheMakerOrTheFallback)
{
    // Only an AudioUnit ILVEN, with a kind of its own; nothing else installed.
    auto maker = makerOf ({ TestMaker::info ("VESK ILVEN", "INSTRUMENT", "AudioUnit") });
    const auto fields = rigNamed ("CAMPANARIO").build (maker).getChildWithName (rig::FIELDS);
    EXPECT_EQ (fields.getChild (0)[rig::format].toString(), "AudioUnit");
    EXPECT_EQ (fields.getChild (0)[rig::kind].toString(), "INSTRUMENT");
    EXPECT_EQ (fields.getChild (1)[rig::format].toString(), "VST3");
    EXPECT_EQ (fields.getChild (1)[rig::kind].toString(), "INSTRUMENT");
    EXPECT_EQ (fields.getChild (2)[rig::kind].toString(), "EFFECT");
}

TEST (FactoryRigs, EveryBuildIsNewAndEveryGateCarriesChannelAndTranspose)
{
    TestMaker none = makerOf ({});
    for (const auto& r : factory::rigs())
    {
        const auto a = r.build (none), b = r.build (none);
        // Fresh uids per build let the same rig be loaded twice without its fields being mistaken
        // for each other.
        EXPECT_NE (a.getChildWithName (rig::FIELDS).getChild (0)[rig::uid], b.getChildWithName (rig::FIELDS).getChild (0)[rig::uid]);
        EXPECT_EQ (withoutUids (a), withoutUids (b)) << r.name;
        for (const auto& g : a.getChildWithName (rig::GATES))
        {
            // A missing property also reads as 0 when cast to int, so its presence has to be
            // checked separately.
            EXPECT_TRUE (g.hasProperty (rig::channel) && (int) g[rig::channel] == 0) << r.name;
            EXPECT_TRUE (g.hasProperty (rig::transpose) && (int) g[rig::transpose] == 0) << r.name;
        }
        EXPECT_TRUE (a.getChildWithName (rig::PORTS).isValid() && a.getChildWithName (rig::LEARN).isValid());
    }
}
