/*
 * Sets up the world an export test runs in: a rig built by hand, plug-ins answered from a map, a
 * fake Live and a temporary project folder. A test builds a RigText, hands it to load, which gives
 * its tree to the engine, and then calls run or exported. run hands engine, maker, units and
 * folder to the exporter, while exported also keeps the result in the fixture and parses the
 * written set back. Units are added before the export, which looks them up by product name.
 */
#pragma once

#include "support/TempFolder.h"
#include "engine/Engine.h"
#include "export/ExportWork.h"
#include "export/Plist.h"
#include "export/ZanjaraExport.h"
#include "support/FakeLive.h"
#include "support/TestDoubles.h"
#include <gtest/gtest.h>
#include <map>

namespace vesk::test
{
using namespace vesk::zanjara;

/** AudioUnits handed in by the test: a description per product name and the state a fresh
    instance of it gives (or none, when it can't be made). */
class FakeUnits : public exporter::AudioUnits
{
public:
    struct Unit
    {
        juce::PluginDescription description;
        // Set to false, the unit is still found by find but freshState fails, so a missing unit
        // and one that can't be made are separate cases.
        bool makes = true;
        juce::MemoryBlock fresh;
    };

    /** A unit as JUCE describes an AudioUnit: "AudioUnit:<kind>/<type>,<subtype>,<maker>". */
    Unit& add (const juce::String& product, const juce::String& codes = "aumu,Bell,Qrnw", int ins = 0, int outs = 2)
    {
        // Adding a product again resets its entry to the defaults. The reference returned stays
        // valid while other products are added, since map nodes don't move.
        auto& u = units[product];
        u = {};
        u.description.name = product;
        u.description.pluginFormatName = "AudioUnit";
        u.description.manufacturerName = "Quarnwick";
        u.description.fileOrIdentifier = "AudioUnit:Synths/" + codes;
        u.description.numInputChannels = ins;
        u.description.numOutputChannels = outs;
        // The state is a binary property list, with the plug-in's own bytes held as data under
        // jucePluginState.
        plist::Value preset = plist::Value::dict();
        preset.set ("name", plist::Value::ofString (product));
        preset.set ("type", plist::Value::ofInteger (1635085685));
        preset.set ("version", plist::Value::ofInteger (0));
        preset.set ("jucePluginState", plist::Value::ofData (juce::MemoryBlock ("fresh", 5)));
        u.fresh = plist::writeBinary (preset);
        return u;
    }

    // On a miss, out is left as it was.
    bool find (const juce::String& product, juce::PluginDescription& out) override
    {
        const auto u = units.find (product);
        if (u == units.end())
            return false;
        out = u->second.description;
        return true;
    }

    bool freshState (const juce::PluginDescription& unit, double rate, juce::MemoryBlock& state) override
    {
        // Counted before the unit is looked at, so failed attempts count too.
        ++freshMade;
        lastRate = rate;
        // Looks up by the description's name, which add sets to the map key. A test that renames
        // the description makes at() throw.
        const auto& u = units.at (unit.name);
        if (! u.makes)
            return false;
        state = u.fresh;
        return true;
    }

    std::map<juce::String, Unit> units;
    int freshMade = 0;
    double lastRate = 0;
};

/** A rig written by hand, as the rig document holds it. */
struct RigText
{
    explicit RigText (const juce::String& name = "TEST RIG", double tempo = 120.0) : tree (rig::empty (name))
    {
        tree.setProperty (rig::tempo, tempo, nullptr);
    }

    // The tree returned shares its node with the rig, so a property set on it after the call still
    // reaches the rig. Calls append, so their order is the FIELDS order.
    juce::ValueTree field (const juce::String& uid, const juce::String& product, const juce::String& kind)
    {
        juce::ValueTree f (rig::FIELD);
        f.setProperty (rig::uid, uid, nullptr);
        f.setProperty (rig::product, product, nullptr);
        f.setProperty (rig::format, "VST3", nullptr);
        f.setProperty (rig::kind, kind, nullptr);
        f.setProperty (rig::on, true, nullptr);
        f.setProperty (rig::level, 1.0, nullptr);
        f.setProperty (rig::pan, 0.0, nullptr);
        tree.getChildWithName (rig::FIELDS).appendChild (f, nullptr);
        return f;
    }

    juce::ValueTree gate (const juce::String& kind, const juce::String& src, const juce::String& dst, float amount = 1.0f, bool on = true)
    {
        juce::ValueTree g (rig::GATE);
        // Numbers run from 1 and are padded to nine digits: the first gate is "g000000001", ten
        // characters like the field uids the tests use.
        g.setProperty (rig::uid, "g" + juce::String (++gates).paddedLeft ('0', 9), nullptr);
        g.setProperty (rig::kind, kind, nullptr);
        g.setProperty (rig::src, src, nullptr);
        g.setProperty (rig::dst, dst, nullptr);
        g.setProperty (rig::amount, amount, nullptr);
        g.setProperty (rig::on, on, nullptr);
        tree.getChildWithName (rig::GATES).appendChild (g, nullptr);
        return g;
    }

    juce::ValueTree audio (const juce::String& src, const juce::String& dst, float amount = 1.0f, bool on = true)
    {
        return gate (rig::kAudio, src, dst, amount, on);
    }

    juce::ValueTree tree;
    int gates = 0;
};

// Gives a field's end of a gate; tests append ":side" to it to mean the side-chain input.
inline juce::String at (const juce::String& uid) { return "field:" + uid; }

inline juce::XmlElement* tracksOf (juce::XmlElement* set) { return exporter::path (set, "LiveSet/Tracks"); }

/** The Value at the end of the path; "<missing>" when the path isn't there. */
inline juce::String valueAt (juce::XmlElement* e, const juce::String& tags)
{
    // An element without a Value attribute gives an empty string, which stays distinct from a
    // missing path.
    auto* at = exporter::path (e, tags);
    return at != nullptr ? at->getStringAttribute ("Value") : juce::String ("<missing>");
}

inline juce::String name (juce::XmlElement* track) { return valueAt (track, "Name/EffectiveName"); }

/** An engine over the test maker, a fake Live with its blank set, and a project folder. */
class ExportFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only the path is set here, so a test can check that a failed export didn't create the
        // folder.
        folder = vesk::test::uniqueTempFolder ("vesk-export").getChildFile ("project");   // made by the export
        engine.prepareFor (48000.0);
        live.install();
    }

    // Removes the parent, so whatever a test puts beside the project folder goes too.
    void TearDown() override { folder.getParentDirectory().deleteRecursively(); }

    void load (const RigText& r)
    {
        engine.loadRigTree (r.tree, "RIG");
        // Prepared again now that the rig's fields are loaded, at the same rate run passes to the
        // export.
        engine.prepareFor (48000.0);
    }

    exporter::Result run (int bars = 0)
    {
        return exporter::toAbleton (engine, maker, units, folder, { bars, 48000.0 });
    }

    /** Exports and parses the set back. */
    std::unique_ptr<juce::XmlElement> exported (int bars = 0)
    {
        result = run (bars);
        // EXPECT and not ASSERT, because ASSERT needs a function returning void. After a failed
        // export the set may therefore be null, and callers check it before use.
        EXPECT_TRUE (result.ok) << result.error;
        return readSet (result.als);
    }

    // The engine is built from maker and hub, so both must be declared before it: members are
    // built in this order and destroyed in reverse.
    TestMaker maker;
    TestPortHub hub;
    Engine engine { maker, hub };
    FakeLive live;
    FakeUnits units;
    juce::File folder;
    exporter::Result result;
};
} // namespace vesk::test
