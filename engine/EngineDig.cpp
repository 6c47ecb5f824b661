/*
 * Adds fields to the rig tree and digs, finds and removes the gates between them. A gate request
 * is parsed, checked against the kinds its ends allow, tested for a circle and matched against
 * existing gates before anything new is appended. Edits go through undoManager, and methods that
 * other edits call open an undo step only while batchDepth is 0, so a larger edit stays one step.
 * Lookups and the circle search read the shared index rather than walking the tree.
 */
#include "Engine.h"
#include "RigEdits.h"
#include <cmath>
#include <optional>
#include <set>
#include <vector>

namespace vesk::zanjara
{
namespace
{
// A rig loaded from an invalid tree has no containers; an edit brings its own back, inside its step.
juce::ValueTree container (juce::ValueTree& rigTree, const juce::Identifier& type, juce::UndoManager& undo)
{
    auto c = rigTree.getChildWithName (type);
    if (! c.isValid())
    {
        c = juce::ValueTree (type);
        rigTree.appendChild (c, &undo);
    }
    return c;
}

// Tells whether a gate of this kind may join these two ends. Any kind other than audio is judged
// by the MIDI rule, which admits no side chain; a side chain is never a source for either kind.
bool fits (const juce::String& kind, const rig::End& src, const rig::End& dst)
{
    if (kind == rig::kAudio)
        return (src.kind == rig::End::inputPair || src.kind == rig::End::field)
               && (dst.kind == rig::End::outputPair || dst.onField());
    return (src.kind == rig::End::midiIn || src.kind == rig::End::field)
           && (dst.kind == rig::End::field || dst.kind == rig::End::midiOut);
}
} // namespace

juce::ValueTree Engine::findGate (const juce::String& kind, const juce::String& src, const juce::String& dst) const
{
    return index.gate (kind, src, dst);
}

juce::String Engine::addField (const ProductInfo& product)
{
    // Declared first so it spans the append and the automatic gates below; addGate opens a step of
    // its own only at batchDepth 0.
    const Batch batch (*this, "ADD " + rig::shortName (product.name));

    const auto uid = rig::newUid();
    juce::ValueTree f (rig::FIELD);
    f.setProperty (rig::uid, uid, nullptr);
    f.setProperty (rig::product, product.name, nullptr);
    f.setProperty (rig::format, product.format, nullptr);
    f.setProperty (rig::kind, product.kind, nullptr);
    // The properties are set without the undo manager because the field is not in the tree yet;
    // the append is the one action that undo has to reverse.
    f.setProperty (rig::on, true, nullptr);
    f.setProperty (rig::level, 1.0, nullptr);
    container (rigTree, rig::FIELDS, undoManager).appendChild (f, &undoManager);

    const auto end = "field:" + uid;
    if (product.kind != rig::kMidiTool && product.outs >= 1)
        addGate (rig::kAudio, end, rig::kMain);

    if (product.kind == rig::kInstrument && product.takesMidi)
    {
        bool everyMidiInTaken = false;
        // A gate that is switched off counts as well, so once any gate leaves kAllMidiIn, a newly
        // added instrument arrives without a MIDI gate.
        for (const auto& g : rigTree.getChildWithName (rig::GATES))
            everyMidiInTaken = everyMidiInTaken || (g.hasType (rig::GATE) && g[rig::src].toString() == rig::kAllMidiIn);
        if (! everyMidiInTaken)
            addGate (rig::kMidi, rig::kAllMidiIn, end);
    }
    return uid;
}

// Returns the uid of the gate that now joins the two ends, new or already there, or an empty
// string when the request is refused. Callers must test for the empty string.
juce::String Engine::addGate (const juce::String& kind, const juce::String& src, const juce::String& dst)
{
    const auto from = rig::parse (src);
    const auto to = rig::parse (dst);
    if (from.kind == rig::End::invalid || to.kind == rig::End::invalid || src == dst || ! fits (kind, from, to))
        return {};

    if (kind == rig::kAudio && to.onField() && field (to.id)[rig::kind].toString() == rig::kHardware)
    {
        if (onStatus)
            onStatus ("NO  |  " + describe (dst)
                      + " IS A BOX ON YOUR DESK: ITS AUDIO COMES IN ON ITS INPUTS (TO SEND IT AUDIO, DIG TO AN OUTPUT)");
        return {};
    }

    // An existing gate between the same two fields does not trip this test, because the search
    // looks for a road from dst back to src.
    const bool loop = wouldLoop (src, dst);
    if (loop && kind != rig::kAudio)
    {
        if (onStatus)
            onStatus ("NO  |  " + describe (src, dst) + "  |  MIDI CAN'T RUN IN A CIRCLE");
        return {};
    }

    // Digging the same gate twice adds no duplicate: the existing one is switched on if needed and
    // keeps its amount.
    if (const auto existing = findGate (kind, src, dst); existing.isValid())
    {
        const auto uid = existing[rig::uid].toString();
        if (! (bool) existing.getProperty (rig::on, false))
            setGateOn (uid, true);
        return uid;
    }

    // Starting amount: a loop gets 0.4, widened from a float like the amounts setGateAmount
    // stores. A field that already has a gate to kMain starts its next field-to-field gate at 0.5;
    // dug before that main gate exists, the same gate starts at 1.0.
    double amount = 1.0;
    if (loop)
        amount = (double) 0.4f;
    else if (kind == rig::kAudio && from.kind == rig::End::field && to.kind == rig::End::field
             && findGate (rig::kAudio, src, rig::kMain).isValid())
        amount = 0.5;

    if (batchDepth == 0)
        step (undoManager, "DIG " + describe (src, dst));

    auto g = rig::newGate (kind, src, dst, amount);
    const auto uid = g[rig::uid].toString();
    // Set before the append and outside undo, so the gate enters the tree already marked and
    // syncGates can pick the loop nodes at once.
    if (loop)
        g.setProperty (rig::loop, true, nullptr);
    container (rigTree, rig::GATES, undoManager).appendChild (g, &undoManager);

    if (loop && onStatus)
        onStatus ("A LOOP  |  " + describe (src, dst)
                  + "  |  THE WATER RUNS BACK UPHILL, ONE BLOCK LATE, THROUGH A SAFETY (NEVER ABOVE 95 %)");
    return uid;
}

// Searches index.downhill() from the destination field for the source field. With gates 1 to 2 and
// 2 to 3 present, digging 3 to 1 starts at 1, passes 2, reaches 3 and returns true; digging 1 to 3
// starts at 3, finds no way on and returns false.
bool Engine::wouldLoop (const juce::String& src, const juce::String& dst) const
{
    const auto from = rig::parse (src);
    const auto to = rig::parse (dst);
    if (from.kind != rig::End::field || ! to.onField())
        return false;
    // Different endpoints can still name one field, as when a field feeds its own side chain.
    if (from.id == to.id)
        return true;

    const auto& edges = index.downhill();
    std::vector<juce::String> stack { to.id };
    std::set<juce::String> visited;
    while (! stack.empty())
    {
        const auto uid = stack.back();
        stack.pop_back();
        if (uid == from.id)
            return true;
        // Each field is expanded once; without this, a circle already among the edges would keep
        // the search running forever.
        if (! visited.insert (uid).second)
            continue;
        if (const auto next = edges.find (uid); next != edges.end())
            stack.insert (stack.end(), next->second.begin(), next->second.end());
    }
    return false;
}

void Engine::removeGate (const juce::String& uid)
{
    auto g = gate (uid);
    if (! g.isValid())
        return;
    // The step has to begin before removeChild, or the removal would join the previous
    // transaction.
    if (batchDepth == 0)
        step (undoManager, "FILL IN " + describeGate (g));
    g.getParent().removeChild (g, &undoManager);
}

juce::StringArray Engine::returns() const
{
    juce::StringArray uids;
    for (const auto& f : rigTree.getChildWithName (rig::FIELDS))
        if (f.hasType (rig::FIELD) && (bool) f.getProperty (rig::ret, false))
            uids.add (f[rig::uid].toString());
    return uids;
}

void Engine::setSend (const juce::String& fieldUid, const juce::String& returnUid, float amount, bool newStep)
{
    // A send needs both ends; addGate itself would dig to a field that is not there.
    if (! field (fieldUid).isValid() || ! field (returnUid).isValid())
        return;

    const auto src = "field:" + fieldUid;
    const auto dst = "field:" + returnUid;
    auto g = findGate (rig::kAudio, src, dst);

    // Held in an optional so that, when made, it lives until the function returns and covers both
    // the dig and the amount.
    std::optional<Batch> batch;
    if (newStep)
        batch.emplace (*this, "SEND " + describe (src, dst));

    // A NaN counts as 0. Zero never digs a gate, but it does turn an existing one down to 0 and
    // leaves it in the tree.
    const float value = std::isnan (amount) ? 0.0f : juce::jlimit (0.0f, 1.0f, amount);
    if (value > 0.0f && ! g.isValid())
        if (const auto dug = addGate (rig::kAudio, src, dst); dug.isNotEmpty())
            g = gate (dug);

    if (g.isValid())
    {
        // Set directly, since setGateOn would open a second step at batchDepth 0. The amount
        // written next replaces the one addGate chose.
        if (value > 0.0f && ! (bool) g.getProperty (rig::on, false))
            g.setProperty (rig::on, true, &undoManager);
        g.setProperty (rig::amount, (double) value, &undoManager);
    }
}
} // namespace vesk::zanjara
