/*
 * Lets one macro knob move many targets: the master, field levels and pans, gate amounts and
 * parameters inside hosted products. A macro is a MACRO node in the rig tree whose MAP children
 * hold a target and its two ends, all on a 0 to 1 scale; setMacro() goes from that scale to real
 * values and targetValue() comes back. To make a mapping, armMacroMap() sets armedMacro and
 * watches the hosted parameters, and macroCapture() then takes one target and disarms. Parameter
 * callbacks may come on other threads, so they leave only an index and a uid behind.
 */
#include "Engine.h"
#include "FieldNode.h"
#include <array>
#include <cmath>

namespace vesk::zanjara
{
namespace
{
// NaN needs its own test because every comparison with it is false, so jlimit would let it
// through. Infinities are held to 0 or 1.
float unit (float v) { return std::isnan (v) ? 0.0f : juce::jlimit (0.0f, 1.0f, v); }

float number (const juce::var& value) { return (float) (double) value; }

// The name a macro is made with, and shows until then: made once per slot, since the macro row
// reads every name at each of its paints.
juce::String firstName (int slot)
{
    static const auto names = []
    {
        std::array<juce::String, 8> n;
        for (int s = 1; s <= 8; ++s)
            n[(size_t) s - 1] = "MACRO " + juce::String (s);
        return n;
    }();
    // A slot outside 1 to 8 has no stored name, so its text is built on the spot instead of
    // reading past the array.
    return slot >= 1 && slot <= 8 ? names[(size_t) slot - 1] : "MACRO " + juce::String (slot);
}

// Returns a handle to the node inside the rig, so writes to it change the rig. If a slot occurs
// twice the first one counts; if it is not there the result is an invalid tree, which reads as
// empty values and no children.
juce::ValueTree findMacro (const juce::ValueTree& rigTree, int slot)
{
    for (const auto& m : rigTree.getChildWithName (rig::MACROS))
        if (m.hasType (rig::MACRO) && (int) m[rig::slot] == slot)
            return m;
    return {};
}

// applyingMacro is read from the products' threads; it is put back on every way out.
struct Applying
{
    // exchange() keeps the earlier value, so a nested Applying puts back true and the flag falls
    // only when the outermost one ends.
    explicit Applying (std::atomic<bool>& f) : flag (f), before (f.exchange (true)) {}
    ~Applying() { flag.store (before); }
    std::atomic<bool>& flag;
    const bool before;
};
} // namespace

// Listens for as long as it lives, so the parameter must outlive the watch: the destructor still
// calls it to take the listener off.
Engine::ParamWatch::ParamWatch (Engine& e, const juce::String& u, juce::AudioProcessorParameter* p)
    : engine (e), uid (u), parameter (p)
{
    parameter->addListener (this);
}

Engine::ParamWatch::~ParamWatch() { parameter->removeListener (this); }

void Engine::ParamWatch::parameterValueChanged (int parameterIndex, float)
{
    // Any thread: only the atomics and the uid under its lock.
    if (engine.applyingMacro.load())
        return;
    {
        const juce::ScopedLock sl (engine.watchLock);
        engine.watchUid = uid;
    }
    // Stored after the uid, so whoever sees an index of 0 or more finds a uid already written. -1
    // means nothing has moved.
    engine.watchIndex.store (parameterIndex);
}

// Gives null when the field has no node, its product is not loaded or the index is out of range,
// so each caller has to test the result.
juce::AudioProcessorParameter* Engine::hostedParameter (const juce::String& uid, int index) const
{
    auto* node = fieldNode (uid);
    if (node == nullptr || node->inner == nullptr)
        return nullptr;
    const auto& parameters = node->inner->getParameters();
    return index >= 0 && index < parameters.size() ? parameters[index] : nullptr;
}

juce::ValueTree Engine::macroTree (int slot, bool create)
{
    if (slot < 1 || slot > 8)
        return {};
    // Without create, a missing macro comes back as an invalid tree and the rig is left untouched.
    if (auto m = findMacro (rigTree, slot); m.isValid() || ! create)
        return m;
    auto macros = rigTree.getChildWithName (rig::MACROS);
    if (! macros.isValid())
    {
        macros = juce::ValueTree (rig::MACROS);
        rigTree.appendChild (macros, nullptr);
    }
    // The macro and its parent are added without the undo manager: undoing a knob move takes back
    // the value but leaves the macro in place.
    juce::ValueTree m (rig::MACRO);
    m.setProperty (rig::slot, slot, nullptr);
    m.setProperty (rig::name, firstName (slot), nullptr);
    m.setProperty (rig::value, 0.0, nullptr);
    macros.appendChild (m, nullptr);
    return m;
}

float Engine::macroValue (int slot) const
{
    // The knob shows it: a value from a file that is no finite number reads as a new macro's 0.
    const float v = number (findMacro (rigTree, slot)[rig::value]);
    return std::isfinite (v) ? unit (v) : 0.0f;
}

juce::String Engine::macroName (int slot) const
{
    const auto m = findMacro (rigTree, slot);
    return m.isValid() ? m[rig::name].toString() : firstName (slot);
}

juce::StringArray Engine::macroTargets (int slot) const
{
    juce::StringArray targets;
    for (const auto& map : findMacro (rigTree, slot))
        if (map.hasType (rig::MAP))
            targets.add (map[rig::target].toString());
    return targets;
}

float Engine::targetValue (const juce::String& target) const
{
    const auto t = rig::parseTarget (target);
    switch (t.kind)
    {
        case rig::Target::master:
            return unit (number (rigTree.getProperty (rig::masterLevel, 1.0)) / 1.25f);
        case rig::Target::field:
        {
            const auto f = field (t.uid);
            if (t.aspect == "pan")
                return unit ((number (f.getProperty (rig::pan, 0.0)) + 1.0f) * 0.5f);
            return unit (number (f.getProperty (rig::level, 1.0)) / 1.25f);
        }
        case rig::Target::gate:
            return unit (number (gate (t.uid).getProperty (rig::amount, 1.0)));
        case rig::Target::param:
            if (auto* p = hostedParameter (t.uid, t.number))
                return unit (p->getValue());
            return 0.0f;
        default:
            return 0.0f;
    }
}

juce::String Engine::describeMacroTarget (const juce::String& target) const
{
    const auto t = rig::parseTarget (target);
    if (t.kind != rig::Target::param)
        return describeTarget (target);
    const auto name = rig::shortName (field (t.uid)[rig::product].toString());
    if (auto* p = hostedParameter (t.uid, t.number))
        return name + " " + p->getName (40).toUpperCase();
    // Without the loaded product there is no parameter name to ask for, so the number from the
    // target text stands in.
    return name + " KNOB " + t.aspect;
}

// Stores the knob's value and moves every mapped target to match. With newStep false the writes
// join the undo step already open, so one drag can stay one step; inside a batch no step is begun
// either.
void Engine::setMacro (int slot, float value, bool newStep)
{
    auto m = macroTree (slot, true);
    if (! m.isValid())
        return;
    if (newStep && batchDepth == 0)
        step (undoManager, macroName (slot));

    const Applying applying (applyingMacro);
    const float v = unit (value);
    m.setProperty (rig::value, (double) v, &undoManager);

    struct Map
    {
        juce::String target;
        float lo, hi;
    };
    // The mappings are copied out before anything is moved, because the writes below reach
    // listeners that could change the macro's children during the loop.
    std::vector<Map> maps;
    for (const auto& map : m)
        if (map.hasType (rig::MAP))
            maps.push_back ({ map[rig::target].toString(), number (map.getProperty (rig::lo, 0.0)),
                              number (map.getProperty (rig::hi, 0.0)) });

    for (const auto& map : maps)
    {
        // hi may lie below lo, which turns the control round: lo 0.8 and hi 0.2 give 0.5 at half
        // and 0.2 at full. For a level, 0.8 becomes 0.8 * 1.25 = 1.0; for a pan, 0.75 becomes 0.75
        // * 2 - 1 = 0.5.
        const float u = unit ((map.hi - map.lo) * v + map.lo);
        const auto t = rig::parseTarget (map.target);
        switch (t.kind)
        {
            case rig::Target::master:
                rigTree.setProperty (rig::masterLevel, (double) (u * 1.25f), &undoManager);
                break;
            case rig::Target::field:
                if (auto f = field (t.uid); f.isValid())
                {
                    if (t.aspect == "pan")
                        f.setProperty (rig::pan, (double) (u * 2.0f - 1.0f), &undoManager);
                    else
                        f.setProperty (rig::level, (double) (u * 1.25f), &undoManager);
                }
                break;
            case rig::Target::gate:
                if (auto g = gate (t.uid); g.isValid())
                    g.setProperty (rig::amount, (double) u, &undoManager);
                break;
            case rig::Target::param:
                // This goes to the product directly and not through the undo manager, unlike the
                // tree writes above.
                if (auto* p = hostedParameter (t.uid, t.number))
                    p->setValueNotifyingHost (u);
                break;
            default:
                break;
        }
    }
}

// Takes the present position of every mapped target as that end of its mapping.
void Engine::macroEndsHere (int slot, bool atHundred)
{
    auto m = macroTree (slot, true);
    if (! m.isValid())
        return;
    if (batchDepth == 0)
        step (undoManager, macroName (slot) + (atHundred ? " AT 100 = AS NOW" : " AT 0 = AS NOW"));
    for (auto map : m)
        if (map.hasType (rig::MAP))
            map.setProperty (atHundred ? rig::hi : rig::lo, (double) targetValue (map[rig::target].toString()),
                             &undoManager);
    // The knob is put at the end just set, so it agrees with the targets. It is written directly,
    // not through setMacro(), and so moves nothing.
    m.setProperty (rig::value, atHundred ? 1.0 : 0.0, &undoManager);
}

void Engine::armMacroMap (int slot)
{
    // The old watches go before watchIndex is reset, so none of them can put an index back. Arming
    // also drops a capture that was still waiting, and slot 0 simply disarms.
    paramWatches.clear();
    // Only eight slots exist: arming a ninth would report a mapping that can never be made.
    armedMacro = slot >= 1 && slot <= 8 ? slot : 0;
    watchIndex.store (-1);
    deferredMacro = 0;
    deferredTarget = {};
    if (armedMacro <= 0)
        return;

    for (const auto& entry : fieldNodes)
        if (auto* node = fieldNode (entry.first); node != nullptr && node->inner != nullptr)
            for (auto* parameter : node->inner->getParameters())
                paramWatches.push_back (std::make_shared<ParamWatch> (*this, entry.first, parameter));

    if (onStatus)
        onStatus ("MAP  |  " + macroName (slot)
                  + "  |  MOVE ANY CONTROL: A LEVEL, A PAN, A SEND, THE MASTER, OR A KNOB IN A PRODUCT'S WINDOW");
}

void Engine::macroCapture (const juce::String& target)
{
    const int slot = armedMacro;
    // Disarmed before anything is written, so one arming takes one target and the writes below
    // cannot start a second capture.
    armedMacro = 0;
    paramWatches.clear();
    if (slot <= 0)
        return;

    // Inside an undo or redo the undo manager drops every new action: the MAP would be lost while
    // "MAP" is reported. The capture is made on the next timer tick instead.
    if (undoManager.isPerformingUndoRedo())
    {
        deferredMacro = slot;
        deferredTarget = target;
        return;
    }

    auto m = macroTree (slot, true);
    if (! m.isValid())
        return;

    bool mapped = false;
    for (const auto& map : m)
        mapped = mapped || (map.hasType (rig::MAP) && map[rig::target].toString() == target);

    // A target already mapped keeps its ends and gets no second MAP; the status line is shown all
    // the same.
    if (! mapped)
    {
        if (batchDepth == 0)
            step (undoManager, "MAP " + describeMacroTarget (target) + " TO " + macroName (slot));
        // The low end is where the control stands now, and the high end is full, unless it is
        // already there: a level of 1.0 maps 0.8 to 1, a level of 1.25 maps 1 down to 0, so the
        // knob always has some travel.
        const float lo = targetValue (target);
        juce::ValueTree map (rig::MAP);
        map.setProperty (rig::target, target, nullptr);
        map.setProperty (rig::lo, (double) lo, nullptr);
        map.setProperty (rig::hi, lo > 0.99f ? 0.0 : 1.0, nullptr);
        // The MAP is filled first and then appended as a single undoable action.
        m.appendChild (map, &undoManager);
    }

    if (onStatus)
        onStatus ("MAP  |  " + describeMacroTarget (target) + " > " + macroName (slot)
                  + "  |  AT 0 / AT 100 SET ITS ENDS (RIGHT-CLICK THE MACRO)");
}

void Engine::finishDeferredCapture()
{
    if (deferredMacro <= 0)
        return;
    // Copied because the member is cleared before the call, and macroCapture() may fill it again
    // if an undo is still running. armedMacro has to be set back, since macroCapture() does
    // nothing without it.
    const auto target = deferredTarget;
    armedMacro = deferredMacro;
    deferredMacro = 0;
    deferredTarget = {};
    macroCapture (target);
}
} // namespace vesk::zanjara
