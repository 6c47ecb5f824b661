/*
 * Handles ending signals in two ways on Linux and BSD. For QuitSignals the handler writes a byte
 * to the pipe end in writeEnd, and the message loop then drains the pipe and calls onQuit.
 * SignalsRemoveWrites does its clean-up inside the handler and raises the signal again. On other
 * platforms neither class touches the signals.
 */
#include "QuitSignals.h"
#include "engine/SafeFile.h"
#include <juce_events/juce_events.h>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vesk::zanjara
{
namespace
{
// Static because a signal handler gets no object pointer, so it serves one QuitSignals at a time.
volatile std::sig_atomic_t writeEnd = -1;

extern "C" void onQuitSignal (int)
{
    if (writeEnd >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (writeEnd, &byte, 1);
    }
}

constexpr int kEndingSignals[] { SIGINT, SIGTERM, SIGHUP };

extern "C" void onEndingSignal (int signal)
{
    removeWritesInProgress();
    // The handler was reset on entry: raised again, the signal ends the process as it would have.
    ::raise (signal);
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> callback) : onQuit (std::move (callback))
{
#if JUCE_LINUX || JUCE_BSD
    if (::pipe (pipe) != 0)
        return;
    // Non-blocking, so the handler cannot hang on a full pipe and the drain loop below ends once
    // the pipe is empty.
    for (auto fd : pipe)
        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) | O_NONBLOCK);
    writeEnd = pipe[1];

    juce::LinuxEventLoop::registerFdCallback (pipe[0], [this] (int fd)
    {
        // Takes out all waiting bytes first, so signals that arrive close together can share one
        // call of onQuit.
        char bytes[16];
        while (::read (fd, bytes, sizeof (bytes)) > 0)
        {
        }
        if (onQuit)
            onQuit();
    });

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction (SIGINT, &action, nullptr);
    ::sigaction (SIGTERM, &action, nullptr);
#endif
}

QuitSignals::~QuitSignals()
{
#if JUCE_LINUX || JUCE_BSD
    if (pipe[0] < 0)
        return;
    // From here a signal stops the process at once, as a second Ctrl-C should.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset (&plain.sa_mask);
    ::sigaction (SIGINT, &plain, nullptr);
    ::sigaction (SIGTERM, &plain, nullptr);
    // The handlers are off before the pipe closes, since its descriptor number may later belong to
    // another file.
    writeEnd = -1;
    juce::LinuxEventLoop::unregisterFdCallback (pipe[0]);
    ::close (pipe[0]);
    ::close (pipe[1]);
#endif
}

SignalsRemoveWrites::SignalsRemoveWrites()
{
#if JUCE_LINUX || JUCE_BSD
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (auto signal : kEndingSignals)
    {
        // A signal the caller chose to ignore (nohup) stays ignored.
        struct sigaction before {};
        if (::sigaction (signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction (signal, &action, nullptr);
    }
#endif
}

SignalsRemoveWrites::~SignalsRemoveWrites()
{
#if JUCE_LINUX || JUCE_BSD
    for (auto signal : kEndingSignals)
    {
        struct sigaction now {};
        // Resets only a handler that is still this class's own; an ignored signal, or one that
        // another handler took over, is left alone.
        if (::sigaction (signal, nullptr, &now) == 0 && now.sa_handler == onEndingSignal)
            ::signal (signal, SIG_DFL);
    }
#endif
}
} // namespace vesk::zanjara
