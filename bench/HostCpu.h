#pragma once

#include <juce_core/juce_core.h>

namespace vesk::zanjara::bench
{
/** The share of one core the real program takes, the whole process over that many seconds, in
    user code and in the system on its behalf (the stand-ins' own message threads wake every
    millisecond, which shows as system time): it is started under the display the benchmark runs
    on, in a private HOME with the stand-in products beside it, playing through a JACK dummy server
    of its own (48 kHz / 512), once per case (a rig as its autosave, a page chosen by its shortcut).
    Prints one line per case. */
void hostFigures (const juce::File& hostExecutable, double seconds);

/** Writes the 64-field rig of those cases (BenchRig's ditchRig) as a rig file, as that program's
    catalog describes the stand-ins. */
bool writeDitchRig (const juce::File& hostExecutable, const juce::File& file);
} // namespace vesk::zanjara::bench
