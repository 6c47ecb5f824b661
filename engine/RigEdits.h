#pragma once

#include "Engine.h"

namespace vesk::zanjara
{
/** One action of several edits, one undo step: raises Engine::batchDepth for its lifetime, and
    only the outermost batch names the step. The depth is lowered once, never below 0. */
struct Batch
{
    Batch (Engine& e, const juce::String& label) : engine (e)
    {
        const int depth = engine.batchDepth;
        engine.batchDepth = depth + 1;
        if (depth == 0)
            Engine::step (engine.undoManager, label);
    }

    ~Batch() { engine.batchDepth = juce::jmax (engine.batchDepth - 1, 0); }

    Engine& engine;
    JUCE_DECLARE_NON_COPYABLE (Batch)
};

/** The PORT of a direction and name; a new one (on for inputs, off for outputs) appended through
    undo (may be null) when there is none. */
juce::ValueTree portEntry (juce::ValueTree ports, const juce::String& dir, const juce::String& name,
                           juce::UndoManager* undo);
} // namespace vesk::zanjara
