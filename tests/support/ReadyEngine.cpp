/*
 * Lets UI tests start from an engine already prepared at a sample rate, read its undo history and
 * write bindings into its rig tree.
 */
#include "support/ReadyEngine.h"

namespace vesk::test
{
juce::String lastLabel (const juce::UndoManager& undo)
{
    return undo.getUndoDescription().upToFirstOccurrenceOf (juce::String::charToString (0x1f), false, false);
}

int entries (const juce::UndoManager& undo)
{
    return undo.getUndoDescriptions().size();
}

void addLink (zanjara::Engine& engine, int channel, int cc, const juce::String& target)
{
    juce::ValueTree l (zanjara::rig::LINK);
    // With no undo manager passed, neither the properties nor the append adds an undo step, so a
    // test's count from entries is unaffected.
    l.setProperty (zanjara::rig::channel, channel, nullptr);
    l.setProperty (zanjara::rig::cc, cc, nullptr);
    l.setProperty (zanjara::rig::target, target, nullptr);
    engine.rigTree.getChildWithName (zanjara::rig::LEARN).appendChild (l, nullptr);
}

ReadyEngine::ReadyEngine (juce::StringArray inputs, juce::StringArray outputs, double rate)
    : hub (std::move (inputs), std::move (outputs))
{
    engine.prepareFor (rate);
}
} // namespace vesk::test
