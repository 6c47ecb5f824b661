#pragma once

#include "support/TestDoubles.h"
#include "engine/Engine.h"

namespace vesk::test
{
/** The label of the newest undo step, without the time behind its separator. */
juce::String lastLabel (const juce::UndoManager& undo);

/** The number of undo steps held. */
int entries (const juce::UndoManager& undo);

/** A learned binding appended to the rig's LEARN, as the engine stores one. */
void addLink (zanjara::Engine& engine, int channel, int cc, const juce::String& target);

/** An engine on the test doubles, prepared and ready for edits: the set-up every UI test shares. */
struct ReadyEngine
{
    explicit ReadyEngine (juce::StringArray inputs = {}, juce::StringArray outputs = {}, double rate = 48000.0);

    TestMaker maker;
    TestPortHub hub;
    zanjara::Engine engine { maker, hub };
};
} // namespace vesk::test
