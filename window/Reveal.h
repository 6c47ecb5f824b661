#pragma once

#include <juce_core/juce_core.h>
#include <functional>

namespace vesk::zanjara
{
/** Shows a folder in the system's file browser (a file: the folder that holds it). */
void reveal (const juce::File& fileOrFolder);

/** Opens a document with the system's default application for it. */
void openDocument (const juce::File& file);

/** What starts the opener: by default a child process given the argument vector as it is, never
    a shell, so a name with quotes or "$(...)" stays a name. Tests put a recorder here. */
std::function<bool (const juce::StringArray& arguments)>& opener();
} // namespace vesk::zanjara
