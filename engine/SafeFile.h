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
    False without writing when the target is not replaceable. */
bool writeReplacing (const juce::File& target, const std::function<bool (const juce::File& temporary)>& write);

/** writeReplacing with the bytes a stream receives: the stream's own write errors (a full disk)
    count as a failed write. */
bool writeReplacingStream (const juce::File& target, const std::function<void (juce::OutputStream&)>& write);
} // namespace vesk::zanjara

namespace vesk::zanjara
{
/** Moves a file that could not be read out of the way, to "<name> unreadable<ext>" beside it
    ("<name> unreadable (2)<ext>" and so on when taken), so that the next write does not replace
    what only this run failed to read. The new place, or no file when the move failed. */
juce::File setAsideUnreadable (const juce::File& file);
} // namespace vesk::zanjara
