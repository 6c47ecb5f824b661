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
} // namespace vesk::zanjara
