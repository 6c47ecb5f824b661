/*
 * Makes the three structural edits to a field: reset, remove, and insert another product after it.
 * Each runs inside one named Batch, which lives until its writes are finished. The edits go
 * through the engine's undo manager or its own gate calls, and gates refer to fields by "field:"
 * plus uid, so removing or inserting a field also means rewriting the gates that name it.
 */
#include "DitchView.h"
#include "engine/RigEdits.h"

namespace vesk::zanjara::ui
{
void DitchView::resetField (const juce::String& uid)
{
    // A batch for its whole length: an armed macro must not turn the first write into a mapping
    // with a step of its own.
    const Batch batch (*engine, "RESET " + rig::shortName (engine->field (uid)[rig::product].toString()));
    auto f = engine->field (uid);
    f.setProperty (rig::level, 1.0, &engine->undoManager);
    f.setProperty (rig::on, true, &engine->undoManager);
}

void DitchView::removeField (const juce::String& uid)
{
    // The engine keeps the product's state on the removed FIELD, so undo brings its sound back.
    const auto self = "field:" + uid;
    const Batch batch (*engine, "REMOVE " + rig::shortName (engine->field (uid)[rig::product].toString()));
    auto gates = engine->rigTree.getChildWithName (rig::GATES);
    // Counts down because removing a child shifts the later ones, and an upward loop would skip
    // the gate that follows each removal.
    for (int i = gates.getNumChildren(); --i >= 0;)
    {
        const auto g = gates.getChild (i);
        // The ":side" form catches gates into this field's side chain, which a plain match on the
        // destination would leave behind.
        if (g[rig::src].toString() == self || g[rig::dst].toString() == self || g[rig::dst].toString() == self + ":side")
            gates.removeChild (i, &engine->undoManager);
    }
    auto f = engine->field (uid);
    f.getParent().removeChild (f, &engine->undoManager);
}

void DitchView::addAfter (const juce::String& uid, const ProductInfo& product)
{
    const auto added = rig::shortName (product.name);
    const auto self = rig::shortName (engine->field (uid)[rig::product].toString());
    const auto from = "field:" + uid;
    {
        const Batch batch (*engine, "ADD " + added + " AFTER " + self);

        // Destinations are copied out first, since the gates are changed below. With A into B and
        // main, the result is A into the new field, and the new field into B and main.
        juce::StringArray dsts;
        for (const auto& g : engine->rigTree.getChildWithName (rig::GATES))
            if (g[rig::src].toString() == from && g[rig::kind].toString() == rig::kAudio)
                dsts.add (g[rig::dst].toString());

        const auto next = "field:" + engine->addField (product);
        engine->removeGate (engine->findGate (rig::kAudio, next, rig::kMain)[rig::uid].toString());
        for (const auto& dst : dsts)
        {
            engine->removeGate (engine->findGate (rig::kAudio, from, dst)[rig::uid].toString());
            engine->addGate (rig::kAudio, next, dst);
        }
        engine->addGate (rig::kAudio, from, next);
        // Set to full because the new field now carries the whole signal on.
        engine->setGateAmount (engine->findGate (rig::kAudio, from, next)[rig::uid].toString(), 1.0f, false);
    }
    say ("ADDED  |  " + added + " AFTER " + self);
}
} // namespace vesk::zanjara::ui
