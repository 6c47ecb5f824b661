#include "BenchRig.h"
#include <cstdlib>

namespace vesk::zanjara::bench
{
juce::File useBuiltProducts (const juce::String& name)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    home.deleteRecursively();
    home.getChildFile (".vst3").createDirectory();
    for (const auto& bundle : juce::File (VESK_PRODUCTS_DIR).findChildFiles (juce::File::findDirectories, false, "*.vst3"))
        bundle.createSymbolicLink (home.getChildFile (".vst3").getChildFile (bundle.getFileName()), true);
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

juce::ValueTree stressRig (const Maker& maker)
{
    auto tree = rig::empty ("STRESS");
    auto fields = tree.getChildWithName (rig::FIELDS);
    auto gates = tree.getChildWithName (rig::GATES);
    auto addField = [&] (const juce::String& product)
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
    };
    auto addGate = [&] (const juce::String& kind, const juce::String& src, const juce::String& dst, double amount)
    {
        juce::ValueTree g (rig::GATE);
        g.setProperty (rig::uid, rig::newUid(), nullptr).setProperty (rig::kind, kind, nullptr);
        g.setProperty (rig::src, src, nullptr).setProperty (rig::dst, dst, nullptr);
        g.setProperty (rig::on, true, nullptr).setProperty (rig::amount, amount, nullptr);
        gates.appendChild (g, nullptr);
    };

    const juce::StringArray sources { "VESK TORVEL", "VESK PLEXA", "VESK MERKAL", "VESK TORVEL" };
    const juce::StringArray effects { "VESK ROTHEN", "VESK SUMBRA", "VESK NIMRA" };
    juce::StringArray lastEffects;
    std::vector<juce::StringArray> stripEffects;
    for (int strip = 0; strip < 16; ++strip)
    {
        const auto source = addField (sources[strip % 4]);
        juce::String previous = source;
        stripEffects.emplace_back();
        for (const auto& e : effects)
        {
            const auto effect = addField (e);
            addGate (rig::kAudio, previous, effect, 1.0);
            stripEffects.back().add (effect);
            previous = effect;
        }
        lastEffects.add (previous);
        addGate (rig::kAudio, previous, rig::kMain, 0.5);
    }
    // 64 fields, 64 gates so far; sends from each strip's end into the effects of later strips
    // make the rest, so the water only runs downhill (a rig's circles are loop gates).
    for (int from = 0; from < 16 && gates.getNumChildren() < 256; ++from)
        for (int to = from + 1; to < 16 && gates.getNumChildren() < 256; ++to)
            for (int e = 0; e < 3 && gates.getNumChildren() < 256; ++e)
                addGate (rig::kAudio, lastEffects[from], stripEffects[(size_t) to][e], 0.05);
    return tree;
}
} // namespace vesk::zanjara::bench
