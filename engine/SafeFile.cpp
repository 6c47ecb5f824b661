/*
 * Replaces files whole and clears up after writes that were cut short. writeReplacing names a
 * hidden temporary beside the target, registers it in a fixed table, lets the caller fill it and
 * moves it over the target; the stream variant goes through the same path. The table is what
 * removeWritesInProgress walks to unlink unfinished temporaries. Leftovers of killed processes are
 * recognised later by name, so the naming in temporaryBeside and the parsing in isLeftoverOfAWrite
 * must change together.
 */
#include "SafeFile.h"
#include "Rig.h"
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::zanjara
{
namespace
{
const juce::String kWritingEnd { ".vesk-writing" };

bool statOf (const juce::File& file, struct stat& info)
{
    return file != juce::File() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

// The temporaries being written, kept where a signal handler can reach them without allocating.
struct WriteInProgress
{
    // Reserves the slot for one writer. The path is copied in between setting this and setting
    // filled, so a handler that tests filled does not read half a path.
    std::atomic<bool> taken { false };
    std::atomic<bool> filled { false };
    char path[PATH_MAX] {};
};
WriteInProgress writesInProgress[8];

class InProgress
{
public:
    // When all eight slots are taken, or the path does not fit, entry stays null: the write still
    // goes ahead, but removeWritesInProgress does not know of it.
    explicit InProgress (const juce::File& temporary)
    {
        const auto path = temporary.getFullPathName().toStdString();
        if (path.size() >= PATH_MAX)
            return;
        for (auto& slot : writesInProgress)
        {
            // Reset for each slot, because a failed exchange stores the value it found, true, in
            // here.
            bool free = false;
            if (slot.taken.compare_exchange_strong (free, true))
            {
                std::memcpy (slot.path, path.c_str(), path.size() + 1);
                slot.filled.store (true);
                entry = &slot;
                return;
            }
        }
    }

    ~InProgress()
    {
        if (entry == nullptr)
            return;
        // Cleared in this order so that the next owner never gets a slot whose filled flag still
        // vouches for the old path.
        entry->filled.store (false);
        entry->taken.store (false);
    }

private:
    WriteInProgress* entry = nullptr;
    JUCE_DECLARE_NON_COPYABLE (InProgress)
};

// ".<name>.<pid>-<hex>.vesk-writing": hidden, of no file type a reader knows, and telling which
// process writes it. The name is shortened to stay within a file name's 255 bytes.
juce::File temporaryBeside (const juce::File& target)
{
    const auto tail = "." + juce::String ((int) ::getpid()) + "-";
    auto name = target.getFileName();
    // Counted in bytes but dropped by character, so no UTF-8 sequence is cut. With process 1234
    // the tail takes 6 bytes and the other parts 1 + 8 + 13, which leaves 227 for the name.
    while (name.isNotEmpty() && 1 + name.getNumBytesAsUTF8() + tail.getNumBytesAsUTF8() + 8 + kWritingEnd.length() > 255)
        name = name.dropLastCharacters (1);

    juce::Random random;
    for (;;)
    {
        const auto hex = juce::String::toHexString (random.nextInt()).paddedLeft ('0', 8);
        const auto temporary = rig::fileIn (target.getParentDirectory(), "." + name + tail + hex + kWritingEnd);
        if (! temporary.exists())
            return temporary;
    }
}

bool writerIsGone (const juce::String& pidText)
{
    if (pidText.isEmpty() || ! pidText.containsOnly ("0123456789") || pidText.length() > 9)
        return false;
    // Nine digits at most fit an int. Signal 0 only probes, and ESRCH alone means gone: EPERM
    // would mean that another user's process is running.
    const auto pid = (pid_t) pidText.getIntValue();
    return pid > 0 && pid != ::getpid() && ::kill (pid, 0) != 0 && errno == ESRCH;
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
    // lstat looks at a link itself. Errors other than ENOENT, such as a lack of permission, refuse
    // the target.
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
    const auto file = temporaryBeside (target);
    // Declared before temporary and so destroyed after it: the path stays registered until
    // TemporaryFile has cleaned up.
    const InProgress inProgress (file);
    juce::TemporaryFile temporary (target, file);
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
        // Buffered bytes may fail only at this point, so the status is read after the flush. The
        // stream closes on return, before writeReplacing moves the file.
        out.flush();
        return out.getStatus().wasOk();
    });
}

void removeWritesInProgress() noexcept
{
    for (auto& slot : writesInProgress)
        if (slot.filled.load())
            ::unlink (slot.path);
}

bool isLeftoverOfAWrite (const juce::File& file)
{
    struct stat info;
    if (file == juce::File() || ::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    const auto name = file.getFileName();
    if (name.startsWithChar ('.') && name.endsWith (kWritingEnd))
    {
        // The target's own name may hold dots, so the mark starts after the last one:
        // ".a.zanjara.1234-0a1b2c3d.vesk-writing" gives "1234-0a1b2c3d".
        const auto mark = name.dropLastCharacters (kWritingEnd.length()).fromLastOccurrenceOf (".", false, false);
        const auto hex = mark.fromFirstOccurrenceOf ("-", false, false);
        return hex.length() == 8 && hex.containsOnly ("0123456789abcdef")
               && writerIsGone (mark.upToFirstOccurrenceOf ("-", false, false));
    }

    // JUCE's TemporaryFile names ("<name>_temp<hex><extension>"): the program's own writes before
    // they were named as above, and JUCE's writes of the settings file.
    static const std::regex juceTemporary (R"(\..+_temp[0-9a-f]{1,8}\.(zanjara|xml)|settings_temp[0-9a-f]{1,8}\.xml)");
    return std::regex_match (name.toStdString(), juceTemporary);
}

int removeLeftoversOfWrites (const juce::File& folder)
{
    int removed = 0;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (isLeftoverOfAWrite (file) && file.deleteFile())
            ++removed;
    return removed;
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
    // Stops at the first free name, so files set aside earlier are kept.
    for (int n = 2; kept.exists(); ++n)
        kept = folder.getChildFile (stem + " (" + juce::String (n) + ")" + file.getFileExtension());
    return file.moveFileTo (kept) ? kept : juce::File();
}
} // namespace vesk::zanjara
