/*
 * Undoable edits to the rig's MIDI ports, clock source and lookahead, plus the text that tells why
 * a gate is not working. Each setter names an undo step unless a batch is running, then writes to
 * the rig tree alone; the tree listener carries the change to the running nodes. Port entries are
 * made on demand, so readers must cope with a port that has none.
 */
#include "Engine.h"
#include "RigEdits.h"
#include <cmath>

namespace vesk::zanjara
{
// Returns the first entry with this direction and name, or appends one. A new entry is filled in
// without undo because it is not in the tree yet; only the append is recorded, so undoing it takes
// the whole entry away.
juce::ValueTree portEntry (juce::ValueTree ports, const juce::String& dir, const juce::String& name,
                           juce::UndoManager* undo)
{
    for (const auto& p : ports)
        if (p.hasType (rig::PORT) && p[rig::dir].toString() == dir && p[rig::name].toString() == name)
            return p;

    juce::ValueTree p (rig::PORT);
    p.setProperty (rig::dir, dir, nullptr);
    p.setProperty (rig::name, name, nullptr);
    p.setProperty (rig::on, dir == "in", nullptr);
    p.setProperty (rig::clock, false, nullptr);
    ports.appendChild (p, undo);
    return p;
}

namespace
{
juce::ValueTree portsOf (juce::ValueTree& rigTree, juce::UndoManager& undo)
{
    auto ports = rigTree.getChildWithName (rig::PORTS);
    if (! ports.isValid())
    {
        ports = juce::ValueTree (rig::PORTS);
        rigTree.appendChild (ports, &undo);
    }
    return ports;
}

// The whole number nearest to ms, a half to the even neighbour (the default rounding mode).
juce::String wholeMs (double ms)
{
    // 2.5 gives 2 and 3.5 gives 4. From 1.0e15 on the number is printed as a double, which keeps
    // huge values out of the integer cast.
    const double rounded = std::nearbyint (ms);
    if (std::abs (rounded) < 1.0e15)
        return juce::String ((juce::int64) rounded);
    return juce::String (rounded);
}
} // namespace

void Engine::setPortOn (const juce::String& dir, const juce::String& name, bool on)
{
    if (batchDepth == 0)
        step (undoManager, "MIDI " + juce::String (dir == "in" ? "IN " : "OUT ") + name + (on ? " ON" : " OFF"));
    portEntry (portsOf (rigTree, undoManager), dir, name, &undoManager).setProperty (rig::on, on, &undoManager);
}

void Engine::setFollow (const juce::String& name)
{
    if (batchDepth == 0)
        step (undoManager, name.isEmpty() ? juce::String ("CLOCK: THE RIG'S OWN") : "CLOCK: FOLLOW " + name);
    rigTree.setProperty (rig::follow, name, &undoManager);
}

void Engine::setPortLate (const juce::String& name, double ms)
{
    // jlimit would let NaN through, since comparisons with it are false; an infinity is clamped
    // below.
    const double asked = std::isnan (ms) ? 0.0 : ms;
    if (batchDepth == 0)
        step (undoManager, name + " LATE " + juce::String (asked, 1) + " ms");

    // A missing output entry is made inside the step, so undo leaves the rig exactly as it was.
    auto port = portEntry (portsOf (rigTree, undoManager), "out", name, &undoManager);
    port.setProperty (rig::late, juce::jlimit (0.0, 250.0, asked), &undoManager);
}

void Engine::setLookahead (double ms)
{
    const double asked = std::isnan (ms) ? 0.0 : ms;
    if (batchDepth == 0)
        step (undoManager, "LOOKAHEAD " + wholeMs (asked) + " ms");
    rigTree.setProperty (rig::lookahead, juce::jlimit (0.0, 200.0, asked), &undoManager);
}

juce::String Engine::gateWhy (const juce::String& uid) const
{
    // A recorded reason wins over what the gate's own settings would say.
    if (const auto reason = gateReasons.find (uid); reason != gateReasons.end())
        return reason->second;
    const auto g = gate (uid);
    if (! g.isValid())
        return {};
    if (! (bool) g.getProperty (rig::on, false))
    {
        static const juce::String closed ("CLOSED  (ITS AMOUNT STAYS)");
        return closed;
    }
    // An amount that is no finite number runs as 0.
    const double amount = g.getProperty (rig::amount, 0.0);
    // Compared as a float: 1.0e-60 is above 0 as a double but becomes 0 here.
    if (! std::isfinite (amount) || (float) amount <= 0.0f)
    {
        static const juce::String zero ("AMOUNT AT ZERO");
        return zero;
    }
    return {};
}
} // namespace vesk::zanjara
