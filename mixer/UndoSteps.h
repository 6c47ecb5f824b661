#pragma once

#include "engine/Engine.h"

namespace vesk::zanjara::ui
{
/** Opens an undo step unless a batch is under way, whose step the change then joins. */
inline void stepUnlessBatched (Engine& engine, const juce::String& label)
{
    if (engine.batchDepth == 0)
        Engine::step (engine.undoManager, label);
}
} // namespace vesk::zanjara::ui
