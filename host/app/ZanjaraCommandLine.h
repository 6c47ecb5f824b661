#pragma once

#include <juce_core/juce_core.h>

namespace vesk::zanjara
{
/** True when the tokens hold a command-line mode ("--list", "--render" or "--export"). */
bool isCommandLineRun (const juce::StringArray& tokens);

/** The command line's tokens as the application sees them: the arguments joined the way JUCE
    joins them, split at blanks with quoted stretches kept whole, each unquoted. */
juce::StringArray commandLineTokens (int argc, const char* const* argv);

/** Lists, renders or exports as the tokens ask; returns the exit code. Prints to stdout/stderr. */
int runCommandLine (const juce::StringArray& tokens);

/** The longest render accepted, in seconds: the render is held in memory. */
constexpr double kLongestRenderSeconds = 3600.0;
} // namespace vesk::zanjara
