/*
 * Handles each incoming MIDI message with midiLock held: the followed port drives the clock,
 * notes, program changes and controllers are left for timerCallback to pick up, and whatever is no
 * clock message goes on to the river collectors. sync changes the followed port and the river
 * pointers under the same lock.
 */
#include "Engine.h"
#include "RiverIn.h"

namespace vesk::zanjara
{
// MIDI input thread.
void Engine::midiIn (const juce::String& port, const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (midiLock);
    const auto* data = message.getRawData();
    if (message.getRawDataSize() < 1)
        return;
    const int status = data[0];

    if (port == followPort)
    {
        // The position comes as two 7-bit halves, low one first: data bytes 16 and 2 give 16 + 128
        // * 2 = 272.
        if (status == 0xf2 && message.getRawDataSize() >= 3)
            clock.songPosition ((data[1] & 0x7f) + 128 * (data[2] & 0x7f));
        else if (status == 0xf8)
            clock.tick (juce::Time::getMillisecondCounterHiRes());
        else if (status == 0xfa)
            clock.start();
        else if (status == 0xfb)
            clock.playRequest.store (1);
        else if (status == 0xfc)
            clock.stop();
    }

    // Transport and clock messages never enter the rig, from any port.
    if (status == 0xf2 || status == 0xf8 || status == 0xfa || status == 0xfb || status == 0xfc || status == 0xfe)
        return;

    if (message.isNoteOn() && onNextNote)
        nextNote.store (message.getNoteNumber());
    if (message.isProgramChange())
        programRequest.store (message.getProgramChangeNumber());
    if (message.isController())
    {
        // A full queue yields an empty block, so the controller move is dropped and the MIDI
        // thread never waits for the timer.
        const auto scope = ccFifo.write (1);
        if (scope.blockSize1 > 0)
            ccQueue[(size_t) scope.startIndex1] = { message.getChannel(), message.getControllerNumber(),
                                                    message.getControllerValue() };
    }

    if (! prepared.load() || port == "all")
        return;
    const auto own = riverInByPort.find (port);
    if (own == riverInByPort.end() || own->second == nullptr)
        return;
    own->second->collector.addMessageToQueue (message);
    // The merged river gets only messages whose own port has a river too.
    const auto all = riverInByPort.find ("all");
    if (all != riverInByPort.end() && all->second != nullptr)
        all->second->collector.addMessageToQueue (message);
}
} // namespace vesk::zanjara
