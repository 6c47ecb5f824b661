/*
 * Turns the window's state into single text lines and prints them on request, so that something
 * outside the process can follow the interface. The line builders only read from the window and
 * the engine; uiCheck alone decides whether a line is written.
 */
#include "UiCheck.h"
#include <cstdio>

namespace vesk::zanjara
{
namespace
{
// Bounds are relative to the parent and leave out its transform, so for children of the canvas the
// numbers stay the same at any window size.
juce::String boundsText (const juce::Component& c)
{
    const auto b = c.getBounds();
    return juce::String (b.getX()) + " " + juce::String (b.getY()) + " " + juce::String (b.getWidth()) + " "
           + juce::String (b.getHeight());
}
} // namespace

juce::String uiCheckLine (const MainComponent& main)
{
    // The page number is limited to 0 ... 3 before it indexes this array, so no value can read
    // past its end.
    const char* const pages[] = { "THE DITCH", "THE GATES", "THE RIVER", "THE MIXER" };
    return juce::String ("VESK UI  page ") + pages[juce::jlimit (0, 3, (int) main.page)]
           + "  credits " + (main.thanksPage.isVisible() ? "shown" : "hidden")
           + "  learn " + main.engine.learnTarget.quoted()
           + "  status " + main.status.quoted();
}

// The tempo is printed as the tree holds it, with one decimal and without the header's clamping; a
// rig with no tempo reads "120.0".
juce::String uiStateLine (const MainComponent& main)
{
    // "asked": a start or stop the audio thread has not taken yet (none without an audio device).
    return juce::String ("VESK UI STATE  playing ") + (main.engine.clock.playing.load() ? "yes" : "no")
           + "  asked " + juce::String (main.engine.clock.playRequest.load())
           + "  take " + juce::String (main.engine.takeState.load())
           + "  rig " + main.engine.rigTree[rig::name].toString().quoted()
           + "  tempo " + juce::String ((double) main.engine.rigTree.getProperty (rig::tempo, 120.0), 1);
}

// Only the first tab is given, as "18 68 142 22"; the others follow at steps of 150, so the second
// starts at x 168.
juce::String uiKeysLine (const MainComponent& main)
{
    return "VESK UI KEYS  thanks " + boundsText (main.nameSpot) + "  rig " + boundsText (main.rigButton)
           + "  tempo " + boundsText (main.tempoField) + "  play " + boundsText (main.playButton)
           + "  rec " + boundsText (main.recButton) + "  tab " + boundsText (main.tabs[0])
           + "  skin " + boundsText (main.skinKey) + "  midi " + boundsText (main.midiKey)
           + "  undo " + boundsText (main.undoKey) + "  save " + boundsText (main.saveButton)
           + "  random " + boundsText (main.randomKey) + "  reset " + boundsText (main.resetKey)
           + "  history " + boundsText (main.historyKey);
}

void uiCheck (const juce::String& line)
{
    if (juce::SystemStats::getEnvironmentVariable ("VESK_UI_CHECK", {}).isEmpty())
        return;
    // The newline is added here, so callers pass none. The flush matters when output goes to a
    // pipe, where a line could otherwise sit in the buffer.
    std::fputs ((line + "\n").toRawUTF8(), stdout);
    std::fflush (stdout);
}
} // namespace vesk::zanjara
