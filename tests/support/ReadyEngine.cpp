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

ReadyEngine::ReadyEngine (juce::StringArray inputs, juce::StringArray outputs, double rate)
    : hub (std::move (inputs), std::move (outputs))
{
    engine.prepareFor (rate);
}
} // namespace vesk::test
