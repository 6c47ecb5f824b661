/*
 * Changes single values of the rig tree: tempo, levels, pan, switches and gate amounts. Each
 * setter finds its tree by uid where it needs one, leaves quietly if there is none, opens a
 * labelled undo step when one is due, and then writes the property. Continuous values are limited
 * first, so an out-of-range or NaN input is not stored as it came.
 */
#include "Engine.h"
#include <cmath>

namespace vesk::zanjara
{
namespace
{
// A NaN passes straight through jlimit, so it takes the property's default instead.
double clampOr (double value, double lo, double hi, double fallback)
{
    return std::isnan (value) ? fallback : juce::jlimit (lo, hi, value);
}

float clampOr (float value, float lo, float hi, float fallback)
{
    return std::isnan (value) ? fallback : juce::jlimit (lo, hi, value);
}
} // namespace

void Engine::step (juce::UndoManager& undo, const juce::String& label)
{
    // The transaction name is the label, the character 0x1f and the time in milliseconds. Code
    // that shows the name has to cut it at 0x1f, and a label must not contain that character.
    undo.beginNewTransaction (label + juce::String::charToString ((juce::juce_wchar) 0x1f)
                              + juce::String ((juce::int64) juce::Time::currentTimeMillis()));
}

juce::ValueTree Engine::gate (const juce::String& uid) const { return index.gate (uid); }

void Engine::setTempo (double bpm, bool newStep)
{
    // With newStep false the write joins the transaction already open, so a run of values can be
    // undone as one. The other setters with newStep work the same way.
    if (newStep && batchDepth == 0)
        step (undoManager, "TEMPO");
    // A tempo of 500 is stored as 300, 10 as 30 and a NaN as 120.
    rigTree.setProperty (rig::tempo, clampOr (bpm, 30.0, 300.0, 120.0), &undoManager);
}

void Engine::setMasterLevel (float level, bool newStep)
{
    if (newStep && batchDepth == 0)
        step (undoManager, "MASTER LEVEL");
    rigTree.setProperty (rig::masterLevel, (double) clampOr (level, 0.0f, 1.25f, 1.0f), &undoManager);
}

void Engine::setFieldOn (const juce::String& uid, bool on)
{
    auto f = field (uid);
    // An absent `on` counts as off here, so switching such a field off changes nothing.
    if (! f.isValid() || (bool) f.getProperty (rig::on, false) == on)
        return;
    // Reached only for a real change, so a repeated switch does not end the running transaction.
    if (batchDepth == 0)
        step (undoManager, rig::shortName (f[rig::product].toString()) + (on ? " ON" : " OFF"));
    f.setProperty (rig::on, on, &undoManager);
}

void Engine::setFieldPan (const juce::String& uid, float pan, bool newStep)
{
    auto f = field (uid);
    if (! f.isValid())
        return;
    if (newStep && batchDepth == 0)
        step (undoManager, rig::shortName (f[rig::product].toString()) + " PAN");
    f.setProperty (rig::pan, (double) clampOr (pan, -1.0f, 1.0f, 0.0f), &undoManager);
}

void Engine::setFieldLevel (const juce::String& uid, float level, bool newStep)
{
    auto f = field (uid);
    if (! f.isValid())
        return;
    if (newStep && batchDepth == 0)
        step (undoManager, rig::shortName (f[rig::product].toString()) + " LEVEL");
    // The ceiling of 1.25 lets a level go a quarter above unity; a NaN becomes 1.0.
    f.setProperty (rig::level, (double) clampOr (level, 0.0f, 1.25f, 1.0f), &undoManager);
}

// Mute and solo are playing, not editing: no undo manager, so undo never touches them.
void Engine::setFieldMute (const juce::String& uid, bool mute)
{
    auto f = field (uid);
    if (f.isValid())
        f.setProperty (rig::mute, mute, nullptr);
}

void Engine::setFieldSolo (const juce::String& uid, bool solo)
{
    auto f = field (uid);
    if (f.isValid())
        f.setProperty (rig::solo, solo, nullptr);
}

void Engine::setGateOn (const juce::String& uid, bool on)
{
    auto g = gate (uid);
    // A missing `on` counts as off, as it does for fields, so opening such a gate writes the
    // property.
    if (! g.isValid() || (bool) g.getProperty (rig::on, false) == on)
        return;
    if (batchDepth == 0)
        step (undoManager, juce::String (on ? "OPEN " : "CLOSE ") + describeGate (g));
    g.setProperty (rig::on, on, &undoManager);
}

void Engine::setGateAmount (const juce::String& uid, float amount, bool newStep)
{
    auto g = gate (uid);
    if (! g.isValid())
        return;
    if (newStep && batchDepth == 0)
        step (undoManager, "GATE " + describeGate (g));
    // A NaN becomes 0 here, while the levels fall back to 1.0.
    g.setProperty (rig::amount, (double) clampOr (amount, 0.0f, 1.0f, 0.0f), &undoManager);
}
} // namespace vesk::zanjara
