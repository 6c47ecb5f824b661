/*
 * Brings the audio graph into line with the GATE and FIELD entries of the rig tree. syncGates
 * keeps processing nodes for each gate, resolves both ends to graph pins, gathers the connections
 * that should exist, then removes stale ones and adds missing ones before a rebuild. Gates that
 * can't be wired leave a text in gateReasons under their uid. Field, MIDI port, input, output and
 * master nodes are only looked up here, so they have to be in place before the sync.
 */
#include "Compuerta.h"
#include "Engine.h"
#include "FieldNode.h"
#include "LoopGate.h"
#include "MidiGate.h"
#include <set>

namespace vesk::zanjara
{
namespace
{
using Connection = Graph::Connection;
constexpr int midiChannel = Graph::midiChannelIndex;

juce::String pairText (int n)
{
    return juce::String (2 * n - 1) + "-" + juce::String (2 * n);
}

// A connection the graph should have, with the uid of the gate it serves. The owner is empty for
// the engine's own wiring, which has no gate to report a failure against.
struct Wanted
{
    Connection connection;
    juce::String owner;
};

// Pin wiring: gate channel c takes the source's channel first + min(count - 1, c).
Graph::NodeAndChannel pinChannel (const Engine::Pin& pin, int c)
{
    // A mono pin serves both gate channels: first 2 with count 1 gives channels 2 and 2, while
    // count 2 gives 2 and 3.
    return { pin.node, pin.first + juce::jmin (pin.count - 1, c) };
}
} // namespace

juce::String Engine::fieldName (const juce::String& uid) const
{
    return rig::shortName (field (uid)[rig::product].toString());
}

// Finds the node and the one or two channels behind an audio end; source tells which side of the
// gate it is on. On false, reason holds the text to show and pin may be half filled, so it must
// not be used.
bool Engine::resolveAudio (const rig::End& end, bool source, Pin& pin, juce::String& reason) const
{
    const int ins = graph.getTotalNumInputChannels();
    const int outs = graph.getTotalNumOutputChannels();
    switch (end.kind)
    {
        case rig::End::field:
        case rig::End::sideChain:
        {
            auto* node = fieldNode (end.id);
            if (node == nullptr)
            {
                // A uid that names no FIELD has neither a name nor a reason to put behind " IS ".
                reason = field (end.id).isValid() ? fieldName (end.id) + " IS " + fieldWhy (end.id)
                                                  : juce::String ("NOT A PLACE FOR AUDIO");
                return false;
            }
            // fieldNode and fieldNodes have to agree on the uid, because at() throws for a missing
            // key.
            pin.node = fieldNodes.at (end.id).node;
            if (source)
            {
                pin.first = 0;
                pin.count = juce::jmin (2, node->getTotalNumOutputChannels());
                if (pin.count <= 0)
                {
                    reason = fieldName (end.id) + " HAS NO AUDIO OUT";
                    return false;
                }
                return true;
            }
            // Width of the main input bus, counted as 0 when the bus is disabled. Side chain
            // channels start right after it.
            int main = 0;
            if (auto* bus = node->inner->getBus (true, 0))
                main = bus->isEnabled() ? bus->getNumberOfChannels() : 0;
            if (end.kind == rig::End::field)
            {
                pin.first = 0;
                pin.count = juce::jmin (2, main);
                if (pin.count <= 0)
                {
                    reason = fieldName (end.id) + " TAKES NO AUDIO IN";
                    return false;
                }
                return true;
            }
            // With a main bus of 2 and 4 inputs in total, the side chain is channels 2 and 3; with
            // 3 in total it is channel 2 alone, and with 2 nothing is left and the gate is
            // refused.
            pin.first = main;
            pin.count = juce::jmin (2, node->getTotalNumInputChannels() - main);
            if (pin.count <= 0)
            {
                reason = fieldName (end.id) + " HAS NO SIDE CHAIN";
                return false;
            }
            return true;
        }
        case rig::End::outputPair:
        {
            // The first output pair leads to the master node rather than straight to the hardware.
            // It has two channels even on a mono interface; syncGates folds them together at the
            // output.
            if (! source && end.number == 1 && outs >= 1)
            {
                pin = { masterNode, 0, 2 };
                return true;
            }
            // Pair 2 starts at channel 2. With 3 outputs its count is min(2, 3 - 2) = 1; with 2
            // outputs it is 0 and the pair is refused.
            pin = { outputNode, 2 * end.number - 2, juce::jmin (2, outs - (2 * end.number - 2)) };
            if (source || pin.count <= 0)
            {
                reason = "THE INTERFACE HAS NO OUTPUTS " + pairText (end.number);
                return false;
            }
            return true;
        }
        case rig::End::inputPair:
        {
            // Same sum as for the outputs: pair 3 starts at channel 4, and an interface with 5
            // inputs leaves it one channel.
            pin = { inputNode, 2 * end.number - 2, juce::jmin (2, ins - (2 * end.number - 2)) };
            if (! source || pin.count <= 0)
            {
                reason = "THE INTERFACE HAS NO INPUTS " + pairText (end.number);
                return false;
            }
            return true;
        }
        default:
            reason = "NOT A PLACE FOR AUDIO";
            return false;
    }
}

// The MIDI counterpart of resolveAudio. It yields just a node, since MIDI travels on the graph's
// single MIDI channel. Ports are found by id in the node maps, so a port without a node gives a
// reason and the gate stays in the rig unwired.
bool Engine::resolveMidi (const rig::End& end, bool source, NodeID& node, juce::String& reason) const
{
    if (end.kind == rig::End::midiIn)
    {
        const auto it = riverInNodes.find (end.id);
        if (! source || it == riverInNodes.end())
        {
            reason = "MIDI IN " + end.id + " IS OFF OR UNPLUGGED";
            return false;
        }
        node = it->second;
        return true;
    }
    if (end.kind == rig::End::midiOut)
    {
        const auto it = outletNodes.find (end.id);
        if (source || it == outletNodes.end())
        {
            reason = "MIDI OUT " + end.id + " IS OFF OR UNPLUGGED";
            return false;
        }
        node = it->second;
        return true;
    }
    if (end.kind == rig::End::field)
    {
        auto* f = fieldNode (end.id);
        if (f == nullptr)
        {
            reason = field (end.id).isValid() ? fieldName (end.id) + " IS " + fieldWhy (end.id)
                                              : juce::String ("NOT A PLACE FOR MIDI");
            return false;
        }
        // The question depends on the side: a source has to produce MIDI, a destination has to
        // accept it.
        if (source ? ! f->producesMidi() : ! f->acceptsMidi())
        {
            reason = fieldName (end.id) + (source ? " SENDS NO MIDI" : " TAKES NO MIDI");
            return false;
        }
        node = fieldNodes.at (end.id).node;
        return true;
    }
    reason = "NOT A PLACE FOR MIDI";
    return false;
}

// Can be run after any change to the rig: nodes of unchanged gates are reused and connections
// already right are left alone. The order matters, as nodes must exist before connections name
// them, and old connections must go before new ones are tested for circles.
void Engine::syncGates()
{
    // Reasons are worked out afresh each time, so a gate that can be wired again loses its old
    // one.
    gateReasons.clear();
    std::vector<Wanted> wanted;
    std::set<juce::String> seen;

    // A loop gate owns two nodes; for other gates the second id is unset, with uid 0.
    auto removeEntry = [this] (const GateEntry& entry)
    {
        graph.removeNode (entry.node);
        if (entry.second.uid != 0)
            graph.removeNode (entry.second);
    };

    for (const auto& gate : rigTree.getChildWithName (rig::GATES))
    {
        if (! gate.hasType (rig::GATE))
            continue;
        const auto uid = gate[rig::uid].toString();
        // A second GATE with a uid already seen (a damaged file) would be wired through the first one's node.
        if (! seen.insert (uid).second)
            continue;
        const auto kind = gate[rig::kind].toString();
        // The loop mark counts only on audio gates. "loop" is a node kind of this function, not a
        // value read from the gate's kind.
        const auto wantedKind = kind == rig::kAudio && (bool) gate.getProperty (rig::loop, false) ? juce::String ("loop") : kind;

        auto entry = gateNodes.find (uid);
        // A gate that has changed kind can't keep its node, so the old one is taken out and a new
        // one made below.
        if (entry != gateNodes.end() && entry->second.kind != wantedKind)
        {
            removeEntry (entry->second);
            gateNodes.erase (entry);
            entry = gateNodes.end();
        }
        if (entry == gateNodes.end())
        {
            if (wantedKind == "loop")
            {
                // LoopIn and LoopOut share this object and are never connected to each other,
                // which lets audio return without a circle in the graph. It points at the engine's
                // blockCount, so that counter has to outlive it.
                auto water = std::make_shared<LoopWater>();
                water->blockCount = &blockCount;
                auto out = graph.addNode (std::make_unique<LoopOut> (water));
                auto in = out != nullptr ? graph.addNode (std::make_unique<LoopIn> (water)) : nullptr;
                // Half a loop is of no use: if LoopIn can't be added, LoopOut is removed again
                // rather than left without an entry.
                if (out != nullptr && in != nullptr)
                    gateNodes[uid] = { out->nodeID, wantedKind, in->nodeID };
                else if (out != nullptr)
                    graph.removeNode (out->nodeID);
            }
            else if (wantedKind == rig::kAudio)
            {
                if (auto node = graph.addNode (std::make_unique<Compuerta>()))
                    gateNodes[uid] = { node->nodeID, wantedKind, {} };
            }
            else if (auto node = graph.addNode (std::make_unique<MidiGate>()))
            {
                gateNodes[uid] = { node->nodeID, wantedKind, {} };
            }
            entry = gateNodes.find (uid);
            if (entry == gateNodes.end())
                continue;
        }

        const auto& e = entry->second;
        // Runs before the ends are resolved, so a gate that ends up unwired is pushed too.
        pushGate (gate);

        const auto src = rig::parse (gate[rig::src].toString());
        const auto dst = rig::parse (gate[rig::dst].toString());
        juce::String reason;
        if (wantedKind != rig::kAudio && wantedKind != "loop")
        {
            NodeID from, to;
            // Both ends have to resolve before anything is queued, so a gate is never left asking
            // for half its wiring. Its node stays, ready for when the missing end returns.
            if (resolveMidi (src, true, from, reason) && resolveMidi (dst, false, to, reason))
            {
                wanted.push_back ({ { { from, midiChannel }, { e.node, midiChannel } }, uid });
                wanted.push_back ({ { { e.node, midiChannel }, { to, midiChannel } }, uid });
                continue;
            }
        }
        else
        {
            Pin from, to;
            if (resolveAudio (src, true, from, reason) && resolveAudio (dst, false, to, reason))
            {
                // In a loop the source feeds LoopIn, the second node, while LoopOut feeds the
                // destination.
                const auto intoGate = wantedKind == "loop" ? e.second : e.node;
                for (int c = 0; c < 2; ++c)
                {
                    wanted.push_back ({ { pinChannel (from, c), { intoGate, c } }, uid });
                    wanted.push_back ({ { { e.node, c }, pinChannel (to, c) }, uid });
                }
                continue;
            }
        }
        // Reached only when an end failed to resolve; wired gates have already continued.
        gateReasons[uid] = reason;
    }

    // Drops the nodes of gates no longer in the tree. erase returns the next iterator, because the
    // erased one can't be advanced.
    for (auto it = gateNodes.begin(); it != gateNodes.end();)
    {
        if (seen.count (it->first) == 0)
        {
            removeEntry (it->second);
            it = gateNodes.erase (it);
        }
        else
        {
            ++it;
        }
    }

    // The engine's own wiring: hardware returns and the main out.
    for (const auto& f : rigTree.getChildWithName (rig::FIELDS))
    {
        if (! f.hasType (rig::FIELD) || f[rig::kind].toString() != rig::kHardware)
            continue;
        const auto entry = fieldNodes.find (f[rig::uid].toString());
        if (entry == fieldNodes.end())
            continue;
        rig::End in { rig::End::inputPair, {}, (int) f.getProperty (rig::hwPair, 1) };
        Pin p;
        juce::String ignored;
        // A pair outside 1 to 16, or one the interface lacks, leaves the box without inputs and
        // records no reason, as no gate owns this wiring.
        if (in.number >= 1 && in.number <= 16 && resolveAudio (in, true, p, ignored))
        {
            wanted.push_back ({ { { inputNode, p.first }, { entry->second.node, 0 } }, {} });
            // The right side takes the pair's last channel: pair 2 gives channels 2 and 3, or
            // channel 2 twice when the interface has just 3 inputs.
            wanted.push_back ({ { { inputNode, p.first + juce::jmin (p.count, 2) - 1 }, { entry->second.node, 1 } }, {} });
        }
    }
    const int outs = graph.getTotalNumOutputChannels();
    if (outs >= 1)
    {
        wanted.push_back ({ { { masterNode, 0 }, { outputNode, 0 } }, {} });
        // With one output both master channels go to output 0; with two or more, the second goes
        // to output 1.
        wanted.push_back ({ { { masterNode, 1 }, { outputNode, juce::jmin (outs, 2) - 1 } }, {} });
    }

    std::set<Connection> wantedSet;
    for (const auto& w : wanted)
        wantedSet.insert (w.connection);
    // Stale connections go first, or a road that is about to vanish could make a new connection
    // look like a circle.
    for (const auto& c : graph.getConnections())
        if (wantedSet.count (c) == 0)
            graph.removeConnection (c);

    // One pass over the graph with every new connection tells whether any circle could close;
    // only then does each new connection search the graph for a road back to its source.
    std::vector<Connection> fresh;
    for (const auto& w : wanted)
        if (! graph.isConnected (w.connection))
            fresh.push_back (w.connection);
    const bool mayCircle = graph.hasCircleWith (fresh);
    for (const auto& w : wanted)
    {
        if (graph.isConnected (w.connection))
            continue;
        const auto& c = w.connection;
        // Asks whether the destination already feeds the source. Connections added earlier in this
        // pass count, so where two gates would close a circle between them, the one later in the
        // tree is refused.
        const bool closesCircle = mayCircle && graph.isAnInputTo (c.destination.nodeID, c.source.nodeID);
        // A connection that closes a circle is never offered to the graph. Any other refusal by
        // addConnection gets the same text, and it is recorded only if a gate owns the connection.
        if ((closesCircle || ! graph.addConnection (c)) && w.owner.isNotEmpty())
            gateReasons[w.owner] = "A LOOP: THE WATER WOULD RUN BACK UPHILL";
    }

    // The one build of this sync, skipped only when nothing it is built from changed.
    if (graph.changedSinceBuild())
        graph.rebuild();
}
} // namespace vesk::zanjara
