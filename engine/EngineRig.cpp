/*
 * Carries changes in the rig tree to the running engine. Values that a live node can take are
 * stored into it at once, while changes of structure are gathered into one asynchronous sync. The
 * timer picks up what other threads left in atomics and the controller queue, and turns it into
 * scene recalls, macro captures and tree writes. Plugin state flows the other way, from the nodes
 * into the tree, before a field or a whole rig goes away.
 */
#include "Compuerta.h"
#include "Engine.h"
#include "FieldNode.h"
#include "LoopGate.h"
#include "MidiGate.h"
#include <cmath>

namespace vesk::zanjara
{
namespace
{
// Rig values pushed into running nodes stay within what the editing operations allow; what is no
// finite number takes the fallback, as the window shows it.
float bounded (const juce::var& value, double lo, double hi, double fallback)
{
    const double v = value;
    return (float) (std::isfinite (v) ? juce::jlimit (lo, hi, v) : fallback);
}
} // namespace

// Sorts a property change by the cheapest way to apply it. Each branch returns, so only a property
// that no branch claims, such as a port's on, the followed clock or a field's product, reaches the
// full sync at the end. A new property that a running node can take needs a branch here, or every
// move of it costs a sync.
void Engine::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    namespace r = rig;
    const bool isField = tree.hasType (r::FIELD);
    const bool isRig = tree.hasType (r::RIG);
    const bool isGate = tree.hasType (r::GATE);

    // Whatever moved it (a page, a scene, the controller), a mix value moved while armed is mapped.
    if (armedMacro > 0 && ! applyingMacro.load())
    {
        if (isField && (property == r::level || property == r::pan))
            macroCapture ("field:" + tree[r::uid].toString() + ":" + property.toString());
        else if (isGate && property == r::amount)
            macroCapture ("gate:" + tree[r::uid].toString() + ":amount");
        else if (isRig && property == r::masterLevel)
            macroCapture ("master");
    }

    // A pan moves its own field's node only: a scene crossing a big rig writes every pan on every tick.
    if (isField && property == r::pan)
    {
        if (auto* node = fieldNode (tree[r::uid].toString()))
            node->pan.store (bounded (tree.getProperty (r::pan, 0.0), -1.0, 1.0, 0.0));
        return;
    }
    if ((isField && (property == r::mute || property == r::solo || property == r::ret)) || (isRig && property == r::masterLevel))
        return applyMix();
    if ((isRig && property == r::lookahead) || (tree.hasType (r::PORT) && property == r::late)
        || (isField && property == r::late))
        return applyLineUp();
    if (isField && (property == r::on || property == r::level))
    {
        if (auto* node = fieldNode (tree[r::uid].toString()))
        {
            node->on.store ((bool) tree[r::on]);
            node->level.store (bounded (tree[r::level], 0.0, 1.25, 1.0));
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
    // captureStates writes these three from the nodes themselves, so there is nothing to send back
    // and no reason to sync.
    if (isField && (property == r::state || property == r::stateFormat || property == r::format))
        return;
    if (tree.hasType (r::LINK))
        return syncLearnTable();
    triggerAsyncUpdate();
}

// The gate properties that pushGate can hand to a running gate. Any other property of a gate goes
// through sync.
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
    // A gate without a node is skipped; there is nothing running to update.
    const auto entry = gateNodes.find (gate[rig::uid].toString());
    if (entry == gateNodes.end())
        return;
    auto* node = graph.getNodeForId (entry->second.node);
    if (node == nullptr)
        return;
    auto* processor = node->getProcessor();
    const bool open = gate.getProperty (rig::on, false);
    const float amount = bounded (gate.getProperty (rig::amount, 0.0), 0.0, 1.0, 0.0);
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
        // A MIDI gate takes its settings from the tree as a whole, so a change to any one of them
        // sends them all.
        applyShape (*m, gate);
    }
}

void Engine::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) { triggerAsyncUpdate(); }

void Engine::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    // sync has not run yet, so the node of the removed field is still alive and can be asked for
    // its state. The state is kept on the detached child, without an undo entry of its own; when
    // undo puts the field back, sync builds a new node from it.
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
    finishDeferredCapture();
    // The exchange takes the move and clears it in one go, so it is captured once. If several
    // arrive between two ticks, only the last index stored is seen.
    if (const int moved = watchIndex.exchange (-1); moved >= 0 && armedMacro > 0)
    {
        juce::String uid;
        {
            const juce::ScopedLock sl (watchLock);
            uid = watchUid;
        }
        macroCapture ("param:" + uid + ":" + juce::String (moved));
    }

    if (takeFinished.exchange (false))
        finishTake();

    // Programs 0 to 7 stand for scenes 1 to 8: program 3 recalls scene 4, if the rig has it.
    // Higher programs are taken and ignored.
    if (const int program = programRequest.exchange (-1); program >= 0 && program <= 7 && hasScene (program + 1))
        recallScene (program + 1);
    tickScenes (msNow());

    const int note = nextNote.exchange (-1);
    if (note >= 0)
    {
        std::function<void (int)> callback;
        {
            // The swap leaves onNextNote empty, so a callback hears one note only. It is called
            // after the lock is released, which keeps midiIn from waiting on it and lets it ask
            // for another note.
            const juce::ScopedLock sl (midiLock);
            std::swap (callback, onNextNote);
        }
        if (callback)
            callback (note);
    }

    if (const int waiting = ccFifo.getNumReady(); waiting > 0)
    {
        const auto scope = ccFifo.read (waiting);
        scope.forEach ([this] (int i)
                       { handleController (ccQueue[(size_t) i].channel, ccQueue[(size_t) i].controller,
                                           ccQueue[(size_t) i].value); });
    }

    const auto followName = rigTree[rig::follow].toString();
    const double followed = clock.tempo.load();
    // Small wobbles of the followed clock are not written: against a rig tempo of 120, 120.05 is
    // ignored and 120.2 is stored. No undo manager is passed, so following a clock does not fill
    // the undo history.
    if (followName.isNotEmpty() && std::abs (followed - (double) rigTree[rig::tempo]) >= 0.1)
        rigTree.setProperty (rig::tempo, followed, nullptr);
}

// Reads the state of each field's node into the tree, along with the format that produced it,
// since sync restores a state only into the same format. Fields without a live node keep the state
// they had.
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
    // The old rig's recall must not land in the new rig, and the load's own writes are no control moves.
    stopSceneRecall();
    if (armedMacro > 0 || deferredMacro > 0)
        armMacroMap (0);
    // Must come before the step and the copy. Replacing the rig removes the FIELDS branch as one
    // child, so valueTreeChildRemoved does not see the single fields, and undo would bring them
    // back with outdated states.
    captureStates();
    auto copy = tree.createCopy();
    // The missing branches are added while the copy is still detached, so they arrive with the
    // rest of the load.
    if (copy.isValid())
        for (auto* type : { &rig::FIELDS, &rig::GATES, &rig::PORTS, &rig::LEARN })
            if (! copy.getChildWithName (*type).isValid())
                copy.appendChild (juce::ValueTree (*type), nullptr);

    if (batchDepth == 0)
        step (undoManager, label);
    if (copy.isValid())
    {
        rigTree.copyPropertiesAndChildrenFrom (copy, &undoManager);
    }
    else
    {
        // An invalid tree empties the rig, and that can be undone too.
        rigTree.removeAllProperties (&undoManager);
        rigTree.removeAllChildren (&undoManager);
    }

    randomOriginal = {};
    randomRoll = {};
    showingOriginal = false;

    // The new rig may hold the same uid and product as the old one. Its signature would then
    // match, and sync would keep the old node with the old sound instead of loading the new state.
    for (const auto& [uid, entry] : fieldNodes)
        dropFieldNode (uid, entry.node);
    fieldNodes.clear();
    loadReasons.clear();

    // The edits above have already asked for an update; syncing here makes that one needless, and
    // the new nodes exist when this returns.
    cancelPendingUpdate();
    sync();
}

} // namespace vesk::zanjara
