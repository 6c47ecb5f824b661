#include "Compuerta.h"
#include "Engine.h"
#include "FieldNode.h"
#include "LoopGate.h"
#include "MidiGate.h"

namespace vesk::zanjara
{
void Engine::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    namespace r = rig;
    const bool isField = tree.hasType (r::FIELD);
    const bool isRig = tree.hasType (r::RIG);
    const bool isGate = tree.hasType (r::GATE);

    if ((isField && (property == r::pan || property == r::mute || property == r::solo || property == r::ret))
        || (isRig && property == r::masterLevel))
        return applyMix();
    if ((isRig && property == r::lookahead) || (tree.hasType (r::PORT) && property == r::late)
        || (isField && property == r::late))
        return applyLineUp();
    if (isField && (property == r::on || property == r::level))
    {
        if (auto* node = fieldNode (tree[r::uid].toString()))
        {
            node->on.store ((bool) tree[r::on]);
            node->level.store ((float) (double) tree[r::level]);
        }
        return;
    }
    if (isGate && isGateValue (property))
        return pushGate (tree);
    if (isRig && property == r::tempo)
    {
        clock.tempo.store (Clock::clampTempo (tree.getProperty (r::tempo, 120.0)));
        return;
    }
    if (isField && (property == r::state || property == r::stateFormat || property == r::format))
        return;
    if (tree.hasType (r::LINK))
        return syncLearnTable();
    triggerAsyncUpdate();
}

bool Engine::isGateValue (const juce::Identifier& p)
{
    namespace r = rig;
    for (const auto* id : { &r::on, &r::amount, &r::channel, &r::transpose, &r::channelOut, &r::lowest, &r::highest,
                            &r::velLow, &r::velHigh, &r::velFixed, &r::octDown, &r::octUp })
        if (p == *id)
            return true;
    return false;
}

void Engine::pushGate (const juce::ValueTree& gate)
{
    const auto entry = gateNodes.find (gate[rig::uid].toString());
    if (entry == gateNodes.end())
        return;
    auto* node = graph.getNodeForId (entry->second.node);
    if (node == nullptr)
        return;
    auto* processor = node->getProcessor();
    const bool open = gate.getProperty (rig::on, false);
    const float amount = (float) (double) gate.getProperty (rig::amount, 0.0);
    if (auto* c = dynamic_cast<Compuerta*> (processor))
    {
        c->on.store (open);
        c->amount.store (amount);
    }
    else if (auto* l = dynamic_cast<LoopOut*> (processor))
    {
        l->on.store (open);
        l->amount.store (amount);
    }
    else if (auto* m = dynamic_cast<MidiGate*> (processor))
    {
        applyShape (*m, gate);
    }
}

void Engine::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) { triggerAsyncUpdate(); }

void Engine::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (child.hasType (rig::FIELD))
    {
        const auto entry = fieldNodes.find (child[rig::uid].toString());
        if (entry != fieldNodes.end())
            if (auto* node = graph.getNodeForId (entry->second.node))
            {
                juce::MemoryBlock state;
                node->getProcessor()->getStateInformation (state);
                child.setProperty (rig::state, state.toBase64Encoding(), nullptr);
                child.setProperty (rig::stateFormat, entry->second.format, nullptr);
            }
    }
    triggerAsyncUpdate();
}

void Engine::valueTreeRedirected (juce::ValueTree&) { triggerAsyncUpdate(); }

void Engine::handleAsyncUpdate() { sync(); }

void Engine::timerCallback()
{
    const int note = nextNote.exchange (-1);
    if (note >= 0)
    {
        std::function<void (int)> callback;
        {
            const juce::ScopedLock sl (midiLock);
            std::swap (callback, onNextNote);
        }
        if (callback)
            callback (note);
    }

    const int waiting = ccFifo.getNumReady();
    if (waiting > 0)
        ccFifo.read (waiting);   // controller handling arrives with MIDI learn

    const auto followName = rigTree[rig::follow].toString();
    const double followed = clock.tempo.load();
    if (followName.isNotEmpty() && std::abs (followed - (double) rigTree[rig::tempo]) >= 0.1)
        rigTree.setProperty (rig::tempo, followed, nullptr);
}

void Engine::captureStates()
{
    for (const auto& [uid, entry] : fieldNodes)
    {
        auto f = field (uid);
        auto* node = graph.getNodeForId (entry.node);
        if (! f.isValid() || node == nullptr)
            continue;
        juce::MemoryBlock state;
        node->getProcessor()->getStateInformation (state);
        f.setProperty (rig::state, state.toBase64Encoding(), nullptr);
        f.setProperty (rig::stateFormat, entry.format, nullptr);
        f.setProperty (rig::format, entry.format, nullptr);
    }
}

void Engine::loadRigTree (const juce::ValueTree& tree, const juce::String& label)
{
    captureStates();
    auto copy = tree.createCopy();
    if (copy.isValid())
        for (auto* type : { &rig::FIELDS, &rig::GATES, &rig::PORTS, &rig::LEARN })
            if (! copy.getChildWithName (*type).isValid())
                copy.appendChild (juce::ValueTree (*type), nullptr);

    if (batchDepth == 0)
        step (label);
    if (copy.isValid())
    {
        rigTree.copyPropertiesAndChildrenFrom (copy, &undoManager);
    }
    else
    {
        rigTree.removeAllProperties (&undoManager);
        rigTree.removeAllChildren (&undoManager);
    }

    randomOriginal = {};
    randomRoll = {};
    showingOriginal = false;

    for (const auto& [uid, entry] : fieldNodes)
        dropFieldNode (uid, entry.node);
    fieldNodes.clear();
    loadReasons.clear();

    cancelPendingUpdate();
    sync();
}

} // namespace vesk::zanjara
