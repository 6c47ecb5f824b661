#include "SafeFile.h"
#include <sys/stat.h>

namespace vesk::zanjara
{
namespace
{
bool statOf (const juce::File& file, struct stat& info)
{
    return file != juce::File() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0;
}
} // namespace

bool isRegularFile (const juce::File& file)
{
    struct stat info;
    return statOf (file, info) && S_ISREG (info.st_mode);
}

bool isReplaceable (const juce::File& target)
{
    struct stat info;
    if (target == juce::File())
        return false;
    if (::lstat (target.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT;
    // A dangling link counts as absent: the move replaces the link, never what it might reach.
    return S_ISREG (info.st_mode) || (S_ISLNK (info.st_mode) && (! statOf (target, info) || S_ISREG (info.st_mode)));
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    struct stat x, y;
    return statOf (a, x) && statOf (b, y) && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool writeReplacing (const juce::File& target, const std::function<bool (const juce::File&)>& write)
{
    if (! isReplaceable (target))
        return false;

    // Beside the target, so the final move is a rename within one file system.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    if (! write (temporary.getFile()) || ! isRegularFile (temporary.getFile()))
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}

bool writeReplacingStream (const juce::File& target, const std::function<void (juce::OutputStream&)>& write)
{
    return writeReplacing (target, [&write] (const juce::File& temporary)
    {
        juce::FileOutputStream out (temporary);
        if (! out.openedOk())
            return false;
        write (out);
        out.flush();
        return out.getStatus().wasOk();
    });
}
} // namespace vesk::zanjara

namespace vesk::zanjara
{
juce::File setAsideUnreadable (const juce::File& file)
{
    // JUCE's own numbering would give "<name> unreadable(2)": the space is kept here.
    const auto folder = file.getParentDirectory();
    const auto stem = file.getFileNameWithoutExtension() + " unreadable";
    auto kept = folder.getChildFile (stem + file.getFileExtension());
    for (int n = 2; kept.exists(); ++n)
        kept = folder.getChildFile (stem + " (" + juce::String (n) + ")" + file.getFileExtension());
    return file.moveFileTo (kept) ? kept : juce::File();
}
} // namespace vesk::zanjara
