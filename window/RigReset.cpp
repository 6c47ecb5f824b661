/*
 * Puts the ticked parts of a rig back to their starting values by editing the engine's value tree.
 * The blocks of resetRig run in a fixed order because each works on what the one before left:
 * emptied fields leave no levels to set and nothing to wire, and fresh gates exist before their
 * amounts are set. The edits that take the undo manager fall inside one Batch, so they come back
 * together.
 */
#include "RigReset.h"
#include "engine/RigEdits.h"

namespace vesk::zanjara
{
namespace
{
// Runs from the last child to the first, so a removal never shifts an index still to come. An
// invalid tree has no children and passes through untouched.
void emptyOut (juce::ValueTree list, juce::UndoManager* undo)
{
    for (int i = list.getNumChildren(); --i >= 0;)
        list.removeChild (i, undo);
}
} // namespace

// resetRig compares these strings with the ticks by exact case, so a part renamed here must be
// renamed in its block there too.
const juce::StringArray& resetParts()
{
    static const juce::StringArray parts { "LEVELS", "GATES", "WIRING", "CLOCK", "FIELDS" };
    return parts;
}

juce::String resetRig (Engine& engine, const juce::StringArray& ticked)
{
    if (ticked.isEmpty())
        return "NOTHING TICKED";

    // Removed products come back with their sound when the step is undone.
    engine.captureStates();

    // Collected in the order of resetParts, not of the ticks: CLOCK ticked before LEVELS still
    // gives "RESET LEVELS CLOCK".
    juce::StringArray names;
    for (const auto& part : resetParts())
        if (ticked.contains (part))
            names.add (part);
    // One step for all of it, even with a macro armed.
    const Batch batch (engine, "RESET " + names.joinIntoString (" "));
    auto* undo = &engine.undoManager;
    auto& rigTree = engine.rigTree;
    auto fields = rigTree.getChildWithName (rig::FIELDS);
    auto gates = rigTree.getChildWithName (rig::GATES);

    if (ticked.contains ("FIELDS"))
    {
        // Gates name fields by uid, so they go first, and an undo, running backwards, restores the
        // fields before the gates that point at them.
        emptyOut (gates, undo);
        emptyOut (fields, undo);
    }

    if (ticked.contains ("LEVELS"))
    {
        for (auto f : fields)
        {
            f.setProperty (rig::level, 1.0, undo);
            f.setProperty (rig::on, true, undo);
            f.setProperty (rig::pan, 0.0, undo);
            // Playing, not editing: never an undo step.
            f.setProperty (rig::mute, false, nullptr);
            f.setProperty (rig::solo, false, nullptr);
        }
        rigTree.setProperty (rig::masterLevel, 1.0, undo);
    }

    if (ticked.contains ("WIRING") && gates.isValid())
    {
        emptyOut (gates, undo);
        juce::String firstInstrument;
        // Every field but a MIDI tool gets an audio gate to the main out; the first instrument in
        // tree order also gets all MIDI input. With no instrument there is no MIDI gate.
        for (const auto& f : fields)
        {
            const auto kind = f[rig::kind].toString();
            const auto uid = f[rig::uid].toString();
            if (kind != rig::kMidiTool)
                gates.appendChild (rig::newGate (rig::kAudio, "field:" + uid, rig::kMain, 1.0), undo);
            if (kind == rig::kInstrument && firstInstrument.isEmpty())
                firstInstrument = uid;
        }
        if (firstInstrument.isNotEmpty())
            gates.appendChild (rig::newGate (rig::kMidi, rig::kAllMidiIn, "field:" + firstInstrument, 1.0), undo);
    }

    if (ticked.contains ("GATES"))
        for (auto g : gates)
        {
            g.setProperty (rig::on, true, undo);
            g.setProperty (rig::amount, g[rig::dst].toString() == rig::kMain ? 1.0 : 0.5, undo);
        }

    if (ticked.contains ("CLOCK"))
    {
        rigTree.setProperty (rig::tempo, 120.0, undo);
        // An empty follow means no port leads the tempo, which also makes the header's tempo field
        // editable again.
        rigTree.setProperty (rig::follow, juce::String(), undo);
        for (auto p : rigTree.getChildWithName (rig::PORTS))
            p.setProperty (rig::clock, false, undo);
    }

    return "RESET  " + ticked.joinIntoString (" ") + "  (UNDO TAKES IT BACK)";
}
} // namespace vesk::zanjara
