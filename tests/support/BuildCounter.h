#pragma once

#include "engine/Graph.h"
#include <juce_events/juce_events.h>

namespace vesk::test
{
/** Counts the graph's render-sequence builds from the moment it is made (or reset). */
struct BuildCounter
{
    explicit BuildCounter (zanjara::Graph& g) : graph (g), start (g.buildCount()) {}

    /** Lets the message loop run, so that anything left pending for it happens now. */
    static void drain() { juce::MessageManager::getInstance()->runDispatchLoopUntil (60); }

    void reset() { start = graph.buildCount(); }
    int builds() const { return graph.buildCount() - start; }

    zanjara::Graph& graph;
    int start = 0;
};

} // namespace vesk::test
