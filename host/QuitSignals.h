#pragma once

#include <functional>

namespace vesk::zanjara
{
/** SIGINT and SIGTERM turned into a call on the message thread, so that a terminal's Ctrl-C or
    a service manager's stop quits through the same path as the close button. The handler only
    writes a byte into a pipe that the message loop watches. */
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuit);
    ~QuitSignals();

private:
    std::function<void()> onQuit;
    int pipe[2] { -1, -1 };
};

/** For a run without an event loop (the command line's render and export): while this lives,
    SIGINT, SIGTERM and SIGHUP still end the process at once, but first remove the partial file
    of a write in progress, so that an interrupted render leaves nothing beside its output. */
class SignalsRemoveWrites
{
public:
    SignalsRemoveWrites();
    ~SignalsRemoveWrites();
};
} // namespace vesk::zanjara
