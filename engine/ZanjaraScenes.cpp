/*
 * Stores the whole mix as numbered scenes in the rig tree and brings them back at once, on the
 * next bar or as a cross-over. snapshotMix() writes the present mix into a detached tree, which
 * storeScene() keeps and recallScene() uses as its starting point. recallScene() only prepares the
 * state; tickScenes() must then be called again and again to wait for the bar, move the mix and
 * finish. planMix() works out the start and end values once, and applyMix() writes any point
 * between them. pendingScene is the switch for all of this: 0 means no recall is under way.
 */
#include "Engine.h"
#include <cmath>
#include <map>

namespace vesk::zanjara
{
namespace
{
// The first match counts, and an invalid tree means the slot is empty. The result is a handle into
// the rig, not a copy.
juce::ValueTree sceneIn (const juce::ValueTree& rigTree, int slot)
{
    for (const auto& s : rigTree.getChildWithName (rig::SCENES))
        if (s.hasType (rig::SCENE) && (int) s[rig::slot] == slot)
            return s;
    return {};
}

// Stored scenes come from rig files: a value outside what the mixer can set is held to it, one
// that is no finite number takes the fallback.
double bounded (const juce::var& value, double lo, double hi, double fallback)
{
    const auto v = (double) value;
    return std::isfinite (v) ? juce::jlimit (lo, hi, v) : fallback;
}

// Single precision between the ends, but the ends themselves exact: the undo step of a recall
// must give back the very values the recall began from.
double blend (double a, double b, float t)
{
    if (t <= 0.0f)
        return a;
    if (t >= 1.0f)
        return b;
    // With a 0.2, b 1.0 and t 0.25 this gives 0.8 * 0.25 + 0.2 = 0.4.
    return (double) (((float) b - (float) a) * t + (float) a);
}

// A property that is missing but already stands at its default is left missing: writing it would
// tell the listeners (and an armed macro) that something moved.
void write (juce::ValueTree tree, const juce::Identifier& id, double value, double fallback, juce::UndoManager* undo)
{
    if (tree.hasProperty (id) || value != fallback)
        tree.setProperty (id, value, undo);
}

// A separate overload so that a switch is stored as a bool and not turned into a number by the
// version above.
void write (juce::ValueTree tree, const juce::Identifier& id, bool value, bool fallback, juce::UndoManager* undo)
{
    if (tree.hasProperty (id) || value != fallback)
        tree.setProperty (id, value, undo);
}

// From off to on it is on as soon as t passes 0; from on to off it is still on at 0.99 and off at
// 1. At t 0 the result is always start and at t 1 always end, which putting the old mix back
// relies on.
bool blendOn (bool start, bool end, float t)
{
    // Switch on at the start of a cross-over, off only at its end.
    return end ? (t > 0.0f || start) : (t < 1.0f && start);
}

// These readers give a missing property its default and hold the others to range: a stored level
// of 3 reads as 1.25, a pan of -2 as -1.
double level (const juce::ValueTree& t) { return bounded (t.getProperty (rig::level, 1.0), 0.0, 1.25, 1.0); }
double pan (const juce::ValueTree& t) { return bounded (t.getProperty (rig::pan, 0.0), -1.0, 1.0, 0.0); }
double amount (const juce::ValueTree& t) { return bounded (t.getProperty (rig::amount, 1.0), 0.0, 1.0, 1.0); }
bool on (const juce::ValueTree& t) { return t.getProperty (rig::on, true); }
} // namespace

bool Engine::hasScene (int slot) const { return sceneIn (rigTree, slot).isValid(); }

juce::String Engine::sceneName (int slot) const { return sceneIn (rigTree, slot)[rig::name].toString(); }

// Properties missing from the rig are written out with their defaults, so a snapshot is complete
// by itself. FV children stand for fields and GV children for gates, matched later by uid. Slot
// and name are left to storeScene().
juce::ValueTree Engine::snapshotMix() const
{
    juce::ValueTree scene (rig::SCENE);
    scene.setProperty (rig::masterLevel, rigTree.getProperty (rig::masterLevel, 1.0), nullptr);
    for (const auto& f : rigTree.getChildWithName (rig::FIELDS))
    {
        if (! f.hasType (rig::FIELD))
            continue;
        juce::ValueTree fv (rig::FV);
        fv.setProperty (rig::uid, f[rig::uid], nullptr);
        fv.setProperty (rig::level, f.getProperty (rig::level, 1.0), nullptr);
        fv.setProperty (rig::pan, f.getProperty (rig::pan, 0.0), nullptr);
        fv.setProperty (rig::on, f.getProperty (rig::on, true), nullptr);
        scene.appendChild (fv, nullptr);
    }
    for (const auto& g : rigTree.getChildWithName (rig::GATES))
    {
        if (! g.hasType (rig::GATE))
            continue;
        juce::ValueTree gv (rig::GV);
        gv.setProperty (rig::uid, g[rig::uid], nullptr);
        gv.setProperty (rig::amount, g.getProperty (rig::amount, 1.0), nullptr);
        gv.setProperty (rig::on, g.getProperty (rig::on, true), nullptr);
        scene.appendChild (gv, nullptr);
    }
    return scene;
}

void Engine::storeScene (int slot)
{
    if (slot < 1 || slot > 8)
        return;
    // The SCENES parent is added without undo; undoing a store takes back the scene but leaves the
    // empty parent.
    auto scenes = rigTree.getChildWithName (rig::SCENES);
    if (! scenes.isValid())
    {
        scenes = juce::ValueTree (rig::SCENES);
        rigTree.appendChild (scenes, nullptr);
    }
    if (batchDepth == 0)
        step (undoManager, "STORE SCENE " + juce::String (slot));

    // A damaged file may hold a slot twice: the first one's name is kept, every copy goes.
    juce::String name;
    bool found = false;
    // Counting down keeps the remaining indexes right while children are removed, and it reaches
    // the lowest index last, which is how the first one's name wins.
    for (int i = scenes.getNumChildren(); --i >= 0;)
    {
        auto s = scenes.getChild (i);
        if (s.hasType (rig::SCENE) && (int) s[rig::slot] == slot)
        {
            name = s[rig::name].toString();
            found = true;
            scenes.removeChild (i, &undoManager);
        }
    }

    auto scene = snapshotMix();
    scene.setProperty (rig::slot, slot, nullptr);
    scene.setProperty (rig::name, found && name.isNotEmpty() ? name : "SCENE " + juce::String (slot), nullptr);
    // Removal and append fall in the same undo step, so one undo brings back the scene that was
    // replaced.
    scenes.appendChild (scene, &undoManager);
    currentScene = slot;

    if (onStatus)
        onStatus ("SCENE " + juce::String (slot) + "  |  STORED: EVERY LEVEL, PAN, ON, GATE AND THE MASTER");
}

// Clears the recall state and leaves the mix as it stands, so a cross-over stopped halfway stays
// halfway.
void Engine::stopSceneRecall()
{
    pendingScene = 0;
    sceneStartMs = 0.0;
    sceneLengthMs = 0.0;
    sceneStartBeat = -1.0;
    sceneProgress = 0.0f;
    sceneFrom = {};
    sceneTo = {};
    sceneMix.reset();
}

// Negative bars mean now, 0 means the next bar, and more than 0 a cross-over of that length which
// also begins on a bar. An empty slot returns before anything is touched, so a recall already
// running goes on.
void Engine::recallScene (int slot, double bars)
{
    const auto scene = sceneIn (rigTree, slot);
    if (! scene.isValid())
        return;

    // sceneBars comes from the rig file: what is no finite number waits for the bar, and a cross-over
    // stays a finite length.
    if (! std::isfinite (bars))
        bars = 0.0;
    bars = juce::jmin (bars, 1000.0);

    // The old recall is cleared before the snapshot, so a new one starts from wherever the mix had
    // got to.
    stopSceneRecall();
    pendingScene = slot;
    sceneFrom = snapshotMix();
    // A copy, so that storing or removing the scene during the recall cannot change where it is
    // heading.
    sceneTo = scene.createCopy();
    sceneMix = std::make_shared<MixPlan> (planMix (sceneFrom, sceneTo));

    if (bars > 0.0)
    {
        const double tempo = clock.tempo.load();
        // Four beats to a bar: 2 bars at tempo 120 last 4 * 2 * 500 = 4000 ms. A tempo of 1 or
        // less counts as 1, which avoids a division by zero.
        sceneLengthMs = 4.0 * bars * (tempo > 1.0 ? 60000.0 / tempo : 60000.0);
    }
    sceneStartMs = msNow();
    // Position 9.5 gives floor (2.375) * 4 + 4 = 12. A position exactly on a bar, such as 8, also
    // waits for 12. With the clock stopped or bars negative the start beat stays at -1, and there
    // is no wait.
    if (bars >= 0.0 && clock.playing.load())
        sceneStartBeat = std::floor (clock.position.load() / 4.0) * 4.0 + 4.0;

    if (onStatus)
    {
        auto text = "SCENE " + juce::String (slot) + "  |  " + scene[rig::name].toString();
        if (bars < 0.0)
            text << "  |  NOW";
        else if (bars == 0.0)
            text << "  |  ON THE NEXT BAR";
        else
            text << "  |  CROSSING OVER " << juce::String ((int) bars) << (bars == 1.0 ? " BAR" : " BARS");
        onStatus (text);
    }

    // Run once here so that a recall with nothing to wait for is finished before this returns.
    tickScenes (sceneStartMs);
}

void Engine::recallScene (int slot) { recallScene (slot, (double) rigTree.getProperty (rig::sceneBars, 0.0)); }

// Moves a pending recall on by one call: wait for the bar, then cross over, then land on the scene
// and clear the state.
void Engine::tickScenes (double nowMs)
{
    if (pendingScene == 0)
        return;

    if (sceneStartBeat >= 0.0)
    {
        // If the clock stops during the wait, the recall goes ahead now instead of hanging on a
        // bar that may not come.
        if (clock.playing.load() && sceneStartBeat > clock.position.load())
            return;
        sceneStartBeat = -1.0;
        // The length is counted from here, not from the request, so the wait does not eat into the
        // cross-over.
        sceneStartMs = nowMs;
    }

    // Held locally: a write below reaches the listeners, and nothing they start may pull the trees away.
    const auto from = sceneFrom;
    const auto plan = sceneMix != nullptr ? sceneMix : std::make_shared<MixPlan> (planMix (from, sceneTo));
    const int slot = pendingScene;

    // With no length the code falls through to the landing below, without any steps between.
    if (sceneLengthMs <= 0.0)
    {
        sceneProgress = 1.0f;
    }
    else
    {
        // 1000 ms into 4000 gives 0.25. The limits also hold a time before the start to 0.
        const double p = juce::jlimit (0.0, 1.0, (nowMs - sceneStartMs) / sceneLengthMs);
        sceneProgress = (float) p;
        if (p < 1.0)
        {
            // Steps on the way are kept out of the undo history, which would otherwise fill with
            // one entry for every tick.
            applyMix (*plan, (float) p, nullptr);
            return;
        }
    }

    // The starting mix goes back first, so the one undo step holds the whole change.
    applyMix (from, from, 0.0f, nullptr);
    if (batchDepth == 0)
        step (undoManager, "SCENE " + juce::String (slot));
    // At t 1 blend() returns the stored ends exactly, so the mix lands on the scene's values
    // without rounding.
    applyMix (*plan, 1.0f, &undoManager);

    currentScene = slot;
    stopSceneRecall();
}

// Resolves both trees into plain numbers, already held to range, so that a tick does not have to
// search them again. Children of `to` that are neither FV nor GV are skipped.
Engine::MixPlan Engine::planMix (const juce::ValueTree& from, const juce::ValueTree& to) const
{
    MixPlan plan;
    plan.masterFrom = bounded (from.getProperty (rig::masterLevel, 1.0), 0.0, 1.25, 1.0);
    plan.masterTo = bounded (to.getProperty (rig::masterLevel, 1.0), 0.0, 1.25, 1.0);

    // The first child of `from` with each uid, of any type.
    std::map<juce::String, juce::ValueTree> starts;
    // emplace() does not replace an entry, so with a repeated uid the first child is the start.
    for (const auto& f : from)
        starts.emplace (f[rig::uid].toString(), f);

    plan.steps.reserve ((size_t) to.getNumChildren());
    for (const auto& c : to)
    {
        MixStep step;
        step.isField = c.hasType (rig::FV);
        if (! step.isField && ! c.hasType (rig::GV))
            continue;
        step.uid = c[rig::uid].toString();
        const auto start = starts.find (step.uid);
        // Set when the scene names a uid that the starting mix lacks; applyMix() then takes the
        // start from the live field or gate.
        step.ownStart = start == starts.end();
        if (step.isField)
        {
            // Slot 0 of from and to holds the level of a field or the amount of a gate; slot 1
            // holds the pan and is used for fields only.
            step.to[0] = level (c);
            step.to[1] = pan (c);
            if (! step.ownStart)
            {
                step.from[0] = level (start->second);
                step.from[1] = pan (start->second);
            }
        }
        else
        {
            step.to[0] = amount (c);
            if (! step.ownStart)
                step.from[0] = amount (start->second);
        }
        step.toOn = on (c);
        if (! step.ownStart)
            step.fromOn = on (start->second);
        plan.steps.push_back (std::move (step));
    }
    return plan;
}

// Writes the mix at point t, 0 being the start and 1 the scene. Only what the scene names is
// touched: a field added after it was stored keeps its own settings.
void Engine::applyMix (const MixPlan& plan, float t, juce::UndoManager* undo)
{
    write (rigTree, rig::masterLevel, blend (plan.masterFrom, plan.masterTo, t), 1.0, undo);

    for (const auto& step : plan.steps)
    {
        // Looked up at each call, since a field or gate may have been removed while the recall was
        // running.
        auto target = step.isField ? field (step.uid) : gate (step.uid);
        if (! target.isValid())
            continue;
        const bool startOn = step.ownStart ? on (target) : step.fromOn;
        if (step.isField)
        {
            const double a = step.ownStart ? level (target) : step.from[0];
            const double b = step.ownStart ? pan (target) : step.from[1];
            // The number after each blend() is the property's default, and must match the one its
            // reader above uses, or write() could leave out a value that matters.
            write (target, rig::level, blend (a, step.to[0], t), 1.0, undo);
            write (target, rig::pan, blend (b, step.to[1], t), 0.0, undo);
            write (target, rig::on, blendOn (startOn, step.toOn, t), true, undo);
        }
        else
        {
            const double a = step.ownStart ? amount (target) : step.from[0];
            write (target, rig::amount, blend (a, step.to[0], t), 1.0, undo);
            write (target, rig::on, blendOn (startOn, step.toOn, t), true, undo);
        }
    }
}

// For a single use, where no plan is kept. Passing the same tree twice with t 0 writes that mix
// back, as tickScenes() does before its undo step.
void Engine::applyMix (const juce::ValueTree& from, const juce::ValueTree& to, float t, juce::UndoManager* undo)
{
    auto plan = planMix (from, to);
    applyMix (plan, t, undo);
}
} // namespace vesk::zanjara
