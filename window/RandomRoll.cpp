/*
 * Moves parts of the mix to random values and lets the user compare them with the mix from before.
 * The engine holds two whole copies of the rig tree: randomOriginal, from before a series of
 * rolls, and randomRoll, from after the latest one. swapOriginal writes the levels, amounts and on
 * flags of one of them into the live rig, and showingOriginal tells which one is live.
 */
#include "RandomRoll.h"
#include "engine/RigEdits.h"
#include "look/Shown.h"
#include "mixer/RandomDock.h"

namespace vesk::zanjara
{
juce::String rollRandom (Engine& engine, const juce::StringArray& ticked, float amount, juce::Random& random)
{
    if (ticked.isEmpty())
        return "NOTHING TICKED";

    // A series starts when there is no original yet or when the original is on show. Later rolls
    // keep the first copy, so ORIGINAL leads back past all of them.
    if (! engine.randomOriginal.isValid() || engine.showingOriginal)
        engine.randomOriginal = engine.rigTree.createCopy();
    engine.showingOriginal = false;

    const auto names = ticked.joinIntoString (" ");
    // The whole roll is one step: an armed macro must not make its first write a mapping of its own.
    const Batch batch (engine, "RANDOM " + names + " (" + ui::amountWord (100.0f * amount) + ")");
    auto* undo = &engine.undoManager;

    if (ticked.contains ("LEVELS"))
        for (auto field : engine.rigTree.getChildWithName (rig::FIELDS))
        {
            const auto level = (float) ui::shown (field.getProperty (rig::level, 1.0), 1.0);
            // The target lies between 0.35 and 1.15, and `amount` is the share of the way to it:
            // level 1.0, target 0.5 and amount 0.4 give 1.0 - 0.5 * 0.4 = 0.8.
            const float target = 0.35f + 0.8f * random.nextFloat();
            field.setProperty (rig::level, (double) juce::jlimit (0.0f, 1.25f, level + (target - level) * amount), undo);
        }

    const bool sends = ticked.contains ("SENDS"), routes = ticked.contains ("ROUTES");
    for (auto gate : engine.rigTree.getChildWithName (rig::GATES))
    {
        // Gates that carry no audio and gates to the main out are passed over for both SENDS and
        // ROUTES.
        if (gate[rig::kind].toString() != rig::kAudio || gate[rig::dst].toString() == rig::kMain)
            continue;
        if (sends)
        {
            const auto was = (float) ui::shown (gate.getProperty (rig::amount, 0.0), 0.0);
            // The target starts at 0.05, so even a full roll doesn't take a send down to zero.
            const float target = 0.05f + 0.95f * random.nextFloat();
            gate.setProperty (rig::amount, (double) juce::jlimit (0.0f, 1.0f, was + (target - was) * amount), undo);
        }
        // The chance of a flip is half the amount: one gate in two at 1.0, one in ten at 0.2, none
        // at 0. A gate without the property counts as on.
        if (routes && random.nextFloat() < 0.5f * amount)
            gate.setProperty (rig::on, ! (bool) gate.getProperty (rig::on, true), undo);
    }

    // Copied after the last write, since this is the state BACK TO RANDOM returns to.
    engine.randomRoll = engine.rigTree.createCopy();
    return "ROLLED  " + names + "  (NEVER TEMPO, THE PORTS, THE MAIN OUT, OR INSIDE A PRODUCT)";
}

namespace
{
// The live value becomes the copy's exactly, an absent property absent again.
void takeFrom (juce::ValueTree live, const juce::ValueTree& copy, const juce::Identifier& id, juce::UndoManager* undo)
{
    if (copy.hasProperty (id))
        live.setProperty (id, copy[id], undo);
    else
        live.removeProperty (id, undo);
}
} // namespace

void swapOriginal (Engine& engine)
{
    if (! engine.randomOriginal.isValid())
        return;
    const bool showing = engine.showingOriginal;
    const auto source = showing ? engine.randomRoll : engine.randomOriginal;
    const Batch batch (engine, showing ? "BACK TO RANDOM" : "ORIGINAL");
    auto* undo = &engine.undoManager;

    // Live fields and gates are found by uid, not by position: one removed since the copy was made
    // is skipped, and one added since stays as it is.
    for (const auto& f : source.getChildWithName (rig::FIELDS))
        if (auto live = engine.field (f[rig::uid].toString()); live.isValid())
        {
            takeFrom (live, f, rig::level, undo);
            takeFrom (live, f, rig::on, undo);
        }
    for (const auto& g : source.getChildWithName (rig::GATES))
        if (auto live = engine.gate (g[rig::uid].toString()); live.isValid())
        {
            takeFrom (live, g, rig::amount, undo);
            takeFrom (live, g, rig::on, undo);
        }
    engine.showingOriginal = ! showing;
}
} // namespace vesk::zanjara
