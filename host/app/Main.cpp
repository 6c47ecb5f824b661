#include "host/ScanChild.h"
#include "host/WindowManagerAtoms.h"
#include "host/app/ZanjaraApplication.h"
#include "host/app/ZanjaraCommandLine.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <clocale>

JUCE_CREATE_APPLICATION_DEFINE (vesk::zanjara::ZanjaraApplication)

// The scan child answers before any application exists: it must not meet the
// single-instance check, and it quits once its one plug-in is described.
extern "C" int main (int argc, char* argv[])
{
    // Upper-casing follows the character locale: in the "C" one an accented letter stays small
    // ("DáMASO"). Only the character classes change; numbers are still written with a point.
    std::setlocale (LC_CTYPE, "C.UTF-8");

    if (argc > 1 && juce::String (argv[1]) == vesk::zanjara::kScanOne)
        return vesk::zanjara::runScanChild (argc, argv);

    // A command-line run always runs by itself: it never meets the single-instance check,
    // so scripts can run several at once beside a running window.
    const auto tokens = vesk::zanjara::commandLineTokens (argc, argv);
    if (vesk::zanjara::isCommandLineRun (tokens))
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        return vesk::zanjara::runCommandLine (tokens);
    }

    vesk::fit::defineWindowManagerAtoms();
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
