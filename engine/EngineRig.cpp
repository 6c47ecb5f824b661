#include "Engine.h"

namespace vesk::zanjara
{
void Engine::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree.hasType (rig::RIG) && property == rig::tempo)
    {
        clock.tempo.store (Clock::clampTempo (tree.getProperty (rig::tempo, 120.0)));
        return;
    }
    if (tree.hasType (rig::FIELD) && (property == rig::state || property == rig::stateFormat || property == rig::format))
        return;
    triggerAsyncUpdate();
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
    {
        if (armedMacro > 0)
        {
            paramWatches.clear();
            armedMacro = 0;
        }
        if (onFieldGone)
            onFieldGone (uid);
        graph.removeNode (entry.node);
    }
    fieldNodes.clear();
    loadReasons.clear();

    cancelPendingUpdate();
    sync();
}

void Engine::sync()
{
    clock.tempo.store (Clock::clampTempo (rigTree.getProperty (rig::tempo, 120.0)));
    const juce::ScopedLock sl (midiLock);
    followPort = rigTree[rig::follow].toString();
}
} // namespace vesk::zanjara
