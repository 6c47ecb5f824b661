#include "BenchRig.h"
#include <array>
#include <cstdlib>
#include <set>
#include <unistd.h>

namespace vesk::zanjara::bench
{
juce::File productsHome (const juce::String& name, const juce::File& products)
{
    // Each run its own: two benchmarks at once must not share (and delete) one HOME.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + "-" + juce::String (getpid()));
    home.deleteRecursively();
    home.getChildFile (".vst3").createDirectory();
    for (const auto& bundle : products.findChildFiles (juce::File::findDirectories, false, "*.vst3"))
        bundle.createSymbolicLink (home.getChildFile (".vst3").getChildFile (bundle.getFileName()), true);
    return home;
}

juce::File useBuiltProducts (const juce::String& name)
{
    const auto home = productsHome (name, juce::File (VESK_PRODUCTS_DIR));
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    return home;
}

void startPlaying (Engine& engine, const juce::ValueTree& rigTree)
{
    engine.prepareFor (48000.0);
    engine.loadRigTree (rigTree, "RIG");
    engine.prepareFor (48000.0);
    engine.clock.playRequest = 1;
}

namespace
{
/** A rig tree of that name, filled field by field and gate by gate with the products the maker knows. */
struct RigBuilder
{
    RigBuilder (const Maker& m, const juce::String& name) : maker (m), tree (rig::empty (name)) {}

    /** The new field's endpoint. */
    juce::String addField (const juce::String& product)
    {
        ProductInfo info;
        maker.find (product, "VST3", info);
        juce::ValueTree f (rig::FIELD);
        const auto uid = rig::newUid();
        f.setProperty (rig::uid, uid, nullptr).setProperty (rig::product, product, nullptr);
        f.setProperty (rig::format, "VST3", nullptr).setProperty (rig::kind, info.kind, nullptr);
        f.setProperty (rig::on, true, nullptr).setProperty (rig::level, 0.3, nullptr);
        fields.appendChild (f, nullptr);
        return "field:" + uid;
    }

    void addGate (const juce::String& kind, const juce::String& src, const juce::String& dst, double amount)
    {
        juce::ValueTree g (rig::GATE);
        g.setProperty (rig::uid, rig::newUid(), nullptr).setProperty (rig::kind, kind, nullptr);
        g.setProperty (rig::src, src, nullptr).setProperty (rig::dst, dst, nullptr);
        g.setProperty (rig::on, true, nullptr).setProperty (rig::amount, amount, nullptr);
        gates.appendChild (g, nullptr);
    }

    const Maker& maker;
    juce::ValueTree tree;
    juce::ValueTree fields = tree.getChildWithName (rig::FIELDS), gates = tree.getChildWithName (rig::GATES);
};
} // namespace

juce::ValueTree largeRig (const Maker& maker, int fieldCount, int gateCount)
{
    RigBuilder builder (maker, "STRESS");
    juce::StringArray ends;   // every field's endpoint, in rig order
    auto addField = [&] (const juce::String& product)
    {
        ends.add (builder.addField (product));
        return ends.size() - 1;
    };
    std::set<std::pair<int, int>> dug;
    auto full = [&] { return builder.gates.getNumChildren() >= gateCount; };
    auto send = [&] (int from, int to)
    {
        if (! full() && dug.insert ({ from, to }).second)
            builder.addGate (rig::kAudio, ends[from], ends[to], 0.05);
    };

    const juce::StringArray sources { "VESK TORVEL", "VESK PLEXA", "VESK MERKAL", "VESK TORVEL" };
    const juce::StringArray effects { "VESK ROTHEN", "VESK SUMBRA", "VESK NIMRA" };
    const int strips = fieldCount / 4;
    std::vector<int> lastEffects;
    std::vector<std::vector<int>> stripEffects;
    for (int strip = 0; strip < strips; ++strip)
    {
        int previous = addField (sources[strip % 4]);
        stripEffects.emplace_back();
        for (const auto& e : effects)
        {
            const int effect = addField (e);
            dug.insert ({ previous, effect });
            builder.addGate (rig::kAudio, ends[previous], ends[effect], 1.0);
            stripEffects.back().push_back (effect);
            previous = effect;
        }
        lastEffects.push_back (previous);
        builder.addGate (rig::kAudio, ends[previous], rig::kMain, 0.5);
    }
    // Sends from each strip's end into the effects of later strips, then from any product into
    // any effect further down the rig, so the water only runs downhill (a rig's circles are loop gates).
    for (int from = 0; from < strips; ++from)
        for (int to = from + 1; to < strips; ++to)
            for (int e = 0; e < 3; ++e)
                send (lastEffects[(size_t) from], stripEffects[(size_t) to][(size_t) e]);
    for (int to = 0; to < ends.size() && ! full(); ++to)
        if (to % 4 != 0)
            for (int from = 0; from < to; ++from)
                send (from, to);
    // Then into the sources too, when the rig is to hold more: those gates carry a reason.
    for (int to = 0; to < ends.size() && ! full(); ++to)
        for (int from = 0; from < to; ++from)
            send (from, to);
    return builder.tree;
}

juce::ValueTree stressRig (const Maker& maker) { return largeRig (maker, 64, 256); }

juce::ValueTree ditchRig (const Maker& maker, const juce::StringArray& sources, const juce::StringArray& effects)
{
    RigBuilder builder (maker, "DITCH 64");
    std::vector<std::array<juce::String, 4>> chains;
    for (int chain = 0; chain < 16; ++chain)
    {
        const auto source = builder.addField (sources[chain % sources.size()]);
        const auto first = builder.addField (effects[0]);
        const auto second = builder.addField (effects[1]);
        const auto last = builder.addField (effects[2]);
        builder.addGate (rig::kAudio, source, first, 1.0);
        builder.addGate (rig::kAudio, first, second, 1.0);
        builder.addGate (rig::kAudio, second, last, 1.0);
        builder.addGate (rig::kAudio, source, last + ":side", 1.0);
        chains.push_back ({ source, first, second, last });
    }
    // 64 gates so far: each chain's first three fields also run into the next four chains, one
    // column further on, so the columns stay as they are.
    for (int chain = 0; chain < 16; ++chain)
        for (int next = 1; next <= 4; ++next)
            for (int column = 0; column < 3; ++column)
                builder.addGate (rig::kAudio, chains[(size_t) chain][(size_t) column],
                                 chains[(size_t) ((chain + next) % 16)][(size_t) column + 1], 0.2);
    return builder.tree;
}

juce::ValueTree ditchRig (const Maker& maker)
{
    return ditchRig (maker, { "VESK TORVEL", "VESK PLEXA", "VESK MERKAL", "VESK PLEXA" },
                     { "VESK ROTHEN", "VESK SUMBRA", "VESK QUEBRIL" });
}
} // namespace vesk::zanjara::bench
