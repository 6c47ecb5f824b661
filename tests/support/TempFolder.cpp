/*
 * Builds a folder name from the prefix, the process id and a random number, and draws another
 * number until a folder that did not exist is created.
 */
#include "TempFolder.h"
#include <unistd.h>

namespace vesk::test
{
juce::File uniqueTempFolder (const juce::String& prefix)
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (;;)
    {
        const auto folder = temp.getChildFile (prefix + "-" + juce::String ((int) ::getpid()) + "-"
                                               + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        if (! folder.exists() && folder.createDirectory().wasOk())
            return folder;
    }
}
} // namespace vesk::test
