/*
 * Opens the settings only after the file has passed two checks, and falls back to defaults
 * otherwise. The test for a regular file comes first, because reading a pipe could block. A file
 * that does not exist skips both checks and is opened normally.
 */
#include "Settings.h"
#include "engine/Rig.h"
#include "engine/SafeFile.h"
#include <cstdio>

namespace vesk::zanjara
{
namespace
{
void say (const juce::String& text)
{
    std::fputs (("vesk-host: " + text + "\n").toRawUTF8(), stderr);
}

bool readable (const juce::File& file)
{
    // Checked before the whole file is loaded into memory.
    if (file.getSize() > kMostSettingsBytes)
        return false;
    // The text as JUCE's PropertiesFile will read it.
    return rig::safeXml (file.loadFileAsString());
}
} // namespace

std::unique_ptr<juce::PropertiesFile> openSettings (const juce::File& file, juce::PropertiesFile::Options options)
{
    if (file.exists() && ! isRegularFile (file))
    {
        say ("the settings " + file.getFullPathName().quoted() + " are not a file; they start from their defaults and are not saved");
        options.doNotSave = true;
        return std::make_unique<juce::PropertiesFile> (juce::File(), options);
    }
    if (file.exists() && ! readable (file))
    {
        const auto kept = setAsideUnreadable (file);
        say ("the settings could not be read; they start from their defaults"
             + (kept != juce::File() ? "; kept as " + kept.getFullPathName().quoted() : juce::String()));
        // Setting aside failed, so the original is still in place: the empty path and doNotSave
        // keep the defaults from overwriting it.
        if (kept == juce::File())
        {
            options.doNotSave = true;
            return std::make_unique<juce::PropertiesFile> (juce::File(), options);
        }
    }
    return std::make_unique<juce::PropertiesFile> (file, options);
}
} // namespace vesk::zanjara
