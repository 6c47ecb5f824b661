#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

namespace vesk::zanjara
{
/** The first argument that makes vesk-host describe one plug-in and quit:
    vesk-host --scan-one <format name> <file or identifier> <out file> */
inline constexpr const char* kScanOne = "--scan-one";

/** The plug-in formats this platform hosts, AudioUnit first. */
void addProductFormats (juce::AudioPluginFormatManager& formats);

/** Describes every plug-in in one file or identifier in a child process, and tells the
    known list (by returning false) to blacklist one whose child crashed or outran the time
    bound. Without a child to run it describes in this process. */
std::unique_ptr<juce::KnownPluginList::CustomScanner> makeChildScanner (const juce::File& executable, int timeoutMs);

/** The child's side: writes what it found to the out file and returns the exit code. */
int runScanChild (int argc, const char* const* argv);
} // namespace vesk::zanjara
