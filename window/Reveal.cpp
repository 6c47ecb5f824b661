#include "Reveal.h"

namespace vesk::zanjara
{
namespace
{
bool startOpener (const juce::StringArray& arguments)
{
    // JUCE's own reveal and open build a shell command line from the path.
    juce::ChildProcess process;
    return process.start (arguments, 0);
}

void open (const juce::File& target)
{
   #if JUCE_MAC
    opener() ({ "/usr/bin/open", target.getFullPathName() });
   #else
    opener() ({ "xdg-open", target.getFullPathName() });
   #endif
}
} // namespace

std::function<bool (const juce::StringArray&)>& opener()
{
    static std::function<bool (const juce::StringArray&)> start = startOpener;
    return start;
}

void reveal (const juce::File& fileOrFolder)
{
    open (fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory());
}

void openDocument (const juce::File& file)
{
    open (file);
}
} // namespace vesk::zanjara
