#pragma once

#include <juce_core/juce_core.h>
#include <functional>

namespace vesk::zanjara
{
/** True when a regular file is at the path (a link is followed). */
bool isRegularFile (const juce::File& file);

/** True when the path may be replaced by a written file: nothing is there yet, or a regular
    file is. A folder, a device or a pipe is never replaced. */
bool isReplaceable (const juce::File& target);

/** True when both paths reach the same existing file (links and other names of it included). */
bool isSameFile (const juce::File& a, const juce::File& b);

/** Writes a file that replaces the target only once it is complete: `write` fills a temporary
    file beside the target and returns whether that succeeded; the temporary file is then moved
    over the target. On any failure the old target is left as it was and no partial file stays.
    False without writing when the target is not replaceable.
    The temporary is hidden and named ".<target's name>.<process id>-<hex>.vesk-writing", so that
    no listing or reader takes one that a killed process left for a file of the target's kind. */
bool writeReplacing (const juce::File& target, const std::function<bool (const juce::File& temporary)>& write);

/** writeReplacing with the bytes a stream receives: the stream's own write errors (a full disk)
    count as a failed write. */
bool writeReplacingStream (const juce::File& target, const std::function<void (juce::OutputStream&)>& write);

/** Removes the temporary files of the writes now in progress. Safe in a signal handler: a run
    that a signal ends removes what it was writing, and the target stays as it was. */
void removeWritesInProgress() noexcept;

/** True for a partial file that a write of this program left when its process was killed: a
    temporary of writeReplacing whose process has gone, or one of JUCE's own temporaries for the
    files the program keeps (".<name>_temp<hex>.zanjara" or ".xml" hidden, "settings_temp<hex>.xml"). */
bool isLeftoverOfAWrite (const juce::File& file);

/** Deletes the leftovers of writes (above) directly inside a folder the program owns; returns
    how many went. Nothing else is touched. */
int removeLeftoversOfWrites (const juce::File& folder);
} // namespace vesk::zanjara

namespace vesk::zanjara
{
/** Moves a file that could not be read out of the way, to "<name> unreadable<ext>" beside it
    ("<name> unreadable (2)<ext>" and so on when taken), so that the next write does not replace
    what only this run failed to read. The new place, or no file when the move failed. */
juce::File setAsideUnreadable (const juce::File& file);
} // namespace vesk::zanjara
