/*
 * Makes the audio graph match the rig tree. sync goes through the fields, the MIDI inputs and the
 * MIDI outputs in turn, drops the nodes that are no longer wanted, builds the missing ones and
 * leaves the others running. Maps from uid or port name to node remember what exists, so it can be
 * run again at any time. Gates, mix and line-up come last, because they act on nodes that must be
 * there first.
 */
#include "Engine.h"
#include "FieldNode.h"
#include "HardwareNode.h"
#include "Outlet.h"
#include "RiverIn.h"
#include <cmath>
#include <set>

namespace vesk::zanjara
{
namespace
{
// A rig file's level feeds the node as it stands: keep it a gain the mixer could have set, and
// one that is no finite number at the default, as the window shows it.
float boundedLevel (const juce::var& value)
{
    const double v = value;
    return std::isfinite (v) ? (float) juce::jlimit (0.0, 1.25, v) : 1.0f;
}
}

// Null when the field has no node, for instance after its product failed to load, so callers must
// check.
FieldNode* Engine::fieldNode (const juce::String& uid) const
{
    const auto entry = fieldNodes.find (uid);
    if (entry == fieldNodes.end())
        return nullptr;
    auto* node = graph.getNodeForId (entry->second.node);
    return node != nullptr ? dynamic_cast<FieldNode*> (node->getProcessor()) : nullptr;
}

// What a field's node is built from; when it changes, sync replaces the node. A box on port
// "Synth" and channel 2 gives "HW|Synth|2". The format is left out, so writing it back after a
// load does not cause a rebuild.
juce::String Engine::signature (const juce::ValueTree& f) const
{
    if (f[rig::kind].toString() == rig::kHardware)
        return "HW|" + f[rig::hwPort].toString() + "|" + juce::String ((int) f.getProperty (rig::hwChannel, 0));
    return f[rig::product].toString();
}

bool Engine::portOn (const juce::String& dir, const juce::String& name) const
{
    for (const auto& port : rigTree.getChildWithName (rig::PORTS))
        if (port.hasType (rig::PORT) && port[rig::dir].toString() == dir && port[rig::name].toString() == name)
            return (bool) port.getProperty (rig::on, false);
    // A port without an entry counts as on for inputs and off for outputs, the same defaults
    // portEntry gives a new one.
    return dir == "in";
}

bool Engine::portClock (const juce::String& name) const
{
    for (const auto& port : rigTree.getChildWithName (rig::PORTS))
        if (port.hasType (rig::PORT) && port[rig::dir].toString() == "out" && port[rig::name].toString() == name)
            return (bool) port.getProperty (rig::clock, false);
    return false;
}

// Takes a field's node out of the graph but leaves its fieldNodes entry, which the caller must
// erase.
void Engine::dropFieldNode (const juce::String& uid, NodeID node)
{
    if (armedMacro > 0)
    {
        // The watches go, and onFieldGone is told, while the processor still exists. Removing the
        // node first could leave them holding a dead one.
        paramWatches.clear();
        armedMacro = 0;
    }
    if (onFieldGone)
        onFieldGone (uid);
    graph.removeNode (node);
}

void Engine::sync()
{
    clock.tempo.store (Clock::clampTempo (rigTree.getProperty (rig::tempo, 120.0)));

    std::set<juce::String> seen;
    for (const auto& f : rigTree.getChildWithName (rig::FIELDS))
    {
        if (! f.hasType (rig::FIELD))
            continue;
        const auto uid = f[rig::uid].toString();
        // A second FIELD with a uid already seen (a damaged file) would fight the first for its node on every sync.
        if (! seen.insert (uid).second)
            continue;
        const auto sig = signature (f);

        auto entry = fieldNodes.find (uid);
        if (entry != fieldNodes.end() && entry->second.signature != sig)
        {
            // The uid now stands for another product or box, so the old node goes and the code
            // below builds a new one under the same uid.
            dropFieldNode (uid, entry->second.node);
            fieldNodes.erase (entry);
            entry = fieldNodes.end();
        }

        if (entry == fieldNodes.end())
        {
            if (f[rig::kind].toString() == rig::kHardware)
            {
                const auto port = f[rig::hwPort].toString();
                // A box with no port chosen still gets its node, only without a sink.
                auto sink = port.isNotEmpty() ? hub.openOutput (port) : nullptr;
                auto box = std::make_unique<HardwareNode> (rig::shortName (f[rig::product].toString()), std::move (sink),
                                                           (int) f.getProperty (rig::hwChannel, 0));
                if (auto node = graph.addNode (std::make_unique<FieldNode> (std::move (box))))
                    fieldNodes[uid] = { node->nodeID, sig, rig::kHardware };
            }
            else if (loadReasons.find (uid) == loadReasons.end())
            {
                // Reached only while no failure is on record for this uid. Without that check a
                // product that cannot load would be tried again on every sync.
                ProductInfo info;
                juce::String error;
                if (! maker.find (f[rig::product].toString(), f[rig::format].toString(), info))
                {
                    loadReasons[uid] = "NOT ON THIS COMPUTER";
                }
                else if (auto product = maker.make (info, sampleRate, blockSize, error))
                {
                    // The saved state is applied before the product joins the graph, and only when
                    // it came from the same format, since one format's state means nothing to
                    // another.
                    const auto state = f[rig::state].toString();
                    juce::MemoryBlock block;
                    if (state.isNotEmpty() && f[rig::stateFormat].toString() == info.format && rig::decodeState (state, block))
                        product->setStateInformation (block.getData(), (int) block.getSize());
                    if (auto node = graph.addNode (std::make_unique<FieldNode> (std::move (product))))
                        fieldNodes[uid] = { node->nodeID, sig, info.format };
                    else
                        loadReasons[uid] = "IT WOULD NOT OPEN";
                }
                else
                {
                    loadReasons[uid] = error.isNotEmpty() ? error.toUpperCase() : juce::String ("IT WOULD NOT OPEN");
                }
            }
        }

        // Runs for kept and new nodes alike. Mute, pan and delay are not set here but by applyMix
        // and applyLineUp at the end.
        if (auto* node = fieldNode (uid))
        {
            node->on.store ((bool) f.getProperty (rig::on, true));
            node->level.store (boundedLevel (f.getProperty (rig::level, 1.0)));
            node->takeWindow = &takeWindow;
            node->followLatency();
        }
    }

    // Fields that have left the rig lose their node. erase hands back the next iterator, since the
    // erased one may no longer be used.
    for (auto it = fieldNodes.begin(); it != fieldNodes.end();)
    {
        if (seen.count (it->first) == 0)
        {
            dropFieldNode (it->first, it->second.node);
            it = fieldNodes.erase (it);
        }
        else
        {
            ++it;
        }
    }
    // Forgetting the reason lets a field that comes back later try to load again.
    for (auto it = loadReasons.begin(); it != loadReasons.end();)
        it = seen.count (it->first) == 0 ? loadReasons.erase (it) : std::next (it);

    // MIDI inputs
    std::set<juce::String> wantedIns { "all" };
    juce::StringArray listen;
    // Only inputs present now are wanted, so the river of an unplugged port is removed below.
    for (const auto& name : hub.inputs())
        if (portOn ("in", name))
        {
            wantedIns.insert (name);
            listen.addIfNotAlreadyThere (name);
        }

    juce::String follow;
    {
        // midiIn uses the raw pointers in riverInByPort under this lock. They must be gone before
        // the rivers are removed, and messages that arrive until the map is refilled reach no
        // river.
        const juce::ScopedLock sl (midiLock);
        followPort = rigTree[rig::follow].toString();
        follow = followPort;
        riverInByPort.clear();
    }
    for (auto it = riverInNodes.begin(); it != riverInNodes.end();)
    {
        if (wantedIns.count (it->first) == 0)
        {
            graph.removeNode (it->second);
            it = riverInNodes.erase (it);
        }
        else
        {
            ++it;
        }
    }
    for (const auto& key : wantedIns)
    {
        if (riverInNodes.count (key) != 0)
            continue;
        auto river = std::make_unique<RiverIn> (key);
        // The river reads the engine's own table, which syncLearnTable changes in place, so it
        // need not be handed over again.
        river->learnTable = learnTable.data();
        if (auto node = graph.addNode (std::move (river)))
            riverInNodes[key] = node->nodeID;
    }
    {
        // Filled from all rivers, kept and new, because the map was cleared above.
        const juce::ScopedLock sl (midiLock);
        for (const auto& [key, id] : riverInNodes)
            if (auto* node = graph.getNodeForId (id))
                if (auto* river = dynamic_cast<RiverIn*> (node->getProcessor()))
                    riverInByPort[key] = river;
    }
    // The followed port is listened to even when it is switched off. midiIn reads its clock before
    // looking for a river, and without a river its notes stay out of the rig.
    if (follow.isNotEmpty())
        listen.addIfNotAlreadyThere (follow);
    hub.listenTo (listen);

    // MIDI outputs
    std::set<juce::String> wantedOuts;
    for (const auto& name : hub.outputs())
        if (portOn ("out", name))
            wantedOuts.insert (name);
    for (auto it = outletNodes.begin(); it != outletNodes.end();)
    {
        if (wantedOuts.count (it->first) == 0)
        {
            graph.removeNode (it->second);
            it = outletNodes.erase (it);
        }
        else
        {
            ++it;
        }
    }
    for (const auto& name : wantedOuts)
    {
        // The output is opened only when its outlet is missing, so a sync does not reopen ports in
        // use. The clock flag below is set on kept outlets as well.
        if (outletNodes.count (name) == 0)
            if (auto node = graph.addNode (std::make_unique<Outlet> (name, clock, hub.openOutput (name))))
                outletNodes[name] = node->nodeID;
        if (const auto it = outletNodes.find (name); it != outletNodes.end())
            if (auto* node = graph.getNodeForId (it->second))
                if (auto* outlet = dynamic_cast<Outlet*> (node->getProcessor()))
                    outlet->clock.store (portClock (name));
    }

    // Nodes built above have no pan, mute or delay from the rig until these calls, so they belong
    // after all the building.
    syncGates();
    syncLearnTable();
    applyMix();
    applyLineUp();
}
} // namespace vesk::zanjara
