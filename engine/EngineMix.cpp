#include "Engine.h"
#include "FieldNode.h"
#include "Master.h"
#include "Outlet.h"
#include <cmath>

namespace vesk::zanjara
{
namespace
{
// Rig values pushed into running nodes stay within what the editing operations allow; what is no
// finite number takes the fallback, as the window shows it.
double bounded (const juce::var& value, double lo, double hi, double fallback)
{
    const double v = value;
    return std::isfinite (v) ? juce::jlimit (lo, hi, v) : fallback;
}
} // namespace

void Engine::applyMix()
{
    const bool anySolo = index.anySolo();
    for (const auto& f : rigTree.getChildWithName (rig::FIELDS))
    {
        if (! f.hasType (rig::FIELD))
            continue;
        auto* node = fieldNode (f[rig::uid].toString());
        if (node == nullptr)
            continue;
        const bool silenced = (bool) f.getProperty (rig::mute, false)
                              || (anySolo && ! (bool) f.getProperty (rig::solo, false) && ! (bool) f.getProperty (rig::ret, false));
        node->mute.store (silenced);
        node->pan.store ((float) bounded (f.getProperty (rig::pan, 0.0), -1.0, 1.0, 0.0));
    }

    if (auto* node = graph.getNodeForId (masterNode))
        if (auto* master = dynamic_cast<Master*> (node->getProcessor()))
            master->level.store ((float) bounded (rigTree.getProperty (rig::masterLevel, 1.0), 0.0, 1.25, 1.0));
}

void Engine::applyLineUp()
{
    const double lookahead = bounded (rigTree.getProperty (rig::lookahead, 0.0), 0.0, 200.0, 0.0);
    for (const auto& f : rigTree.getChildWithName (rig::FIELDS))
    {
        if (! f.hasType (rig::FIELD))
            continue;
        auto* node = fieldNode (f[rig::uid].toString());
        if (node == nullptr)
            continue;
        // A lateness below 0 would hold a box or a port back beyond the lookahead.
        double ms = lookahead;
        if (f[rig::kind].toString() == rig::kHardware)
            ms = juce::jmax (0.0, lookahead - bounded (f.getProperty (rig::late, 0.0), 0.0, 1.0e9, 0.0));
        const double samples = ms * 0.001 * sampleRate;
        // A bad rig value must not become an undefined integer conversion.
        node->delaySamples.store (std::isfinite (samples) ? (int) std::round (juce::jlimit (0.0, 1.0e7, samples)) : 0);
    }

    for (const auto& [name, id] : outletNodes)
        if (auto* node = graph.getNodeForId (id))
            if (auto* outlet = dynamic_cast<Outlet*> (node->getProcessor()))
            {
                const double late = lookahead - bounded (portLate (name), 0.0, 1.0e9, 0.0);
                outlet->late.store (std::isfinite (late) ? juce::jmax (0.0, late) : 0.0);
            }
}

double Engine::portLate (const juce::String& name) const
{
    for (const auto& port : rigTree.getChildWithName (rig::PORTS))
        if (port.hasType (rig::PORT) && port[rig::dir].toString() == "out" && port[rig::name].toString() == name)
            return port.getProperty (rig::late, 0.0);
    return 0.0;
}

void Engine::syncLearnTable()
{
    std::array<bool, 16 * 128> flags {};
    for (const auto& link : rigTree.getChildWithName (rig::LEARN))
    {
        if (! link.hasType (rig::LINK))
            continue;
        // Checked one by one: controller 200 on channel 1 must not mark channel 2's controller 72.
        const int channel = link[rig::channel];
        const int cc = link[rig::cc];
        if (channel >= 1 && channel <= 16 && cc >= 0 && cc <= 127)
            flags[(size_t) ((channel - 1) * 128 + cc)] = true;
    }
    for (int cc = 5; cc <= 56; ++cc)
        flags[(size_t) (12 * 128 + cc)] = true;
    for (size_t i = 0; i < flags.size(); ++i)
        learnTable[i].store (flags[i]);
}
} // namespace vesk::zanjara
