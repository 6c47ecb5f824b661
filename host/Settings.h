#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <memory>

namespace vesk::zanjara
{
/** The settings file as a PropertiesFile, opened only when JUCE can read it safely: a file it
    would crash or hang on (nested too deep, a DTD, a value of endless entities), or that is not
    XML, is set aside and the settings start from their defaults; a path that holds no regular
    file (a folder, a pipe) is neither read nor written. Each case is said on standard error. */
std::unique_ptr<juce::PropertiesFile> openSettings (const juce::File& file, juce::PropertiesFile::Options options);

/** Largest settings file that is read: the program's own stay below a few KB. */
inline constexpr juce::int64 kMostSettingsBytes = 4 * 1024 * 1024;
} // namespace vesk::zanjara
