/*
 * Reads, writes and describes the MIDI settings of a gate. midiShape turns the tree's loose values
 * into integers, setMidiShape puts a shape back within its limits as one undo step, and
 * describeShape builds its text from midiShape. Reading does not clamp, so a loaded rig can yield
 * values that setMidiShape would not have written.
 */
#include "Engine.h"
#include <climits>

namespace vesk::zanjara
{
namespace
{
// Cut toward zero as var does, but a double beyond int's range saturates instead of being undefined.
int intOf (const juce::var& v, int fallback)
{
    // A missing value takes the fallback, but NaN becomes 0. As doubles, 3.9 gives 3, -3.9 gives
    // -3 and 1.0e12 gives INT_MAX.
    if (v.isVoid())
        return fallback;
    if (v.isDouble())
    {
        const double d = (double) v;
        if (d != d)
            return 0;
        return (int) juce::jlimit ((double) INT_MIN, (double) INT_MAX, d);
    }
    return (int) v;
}

juce::String noteName (int note)
{
    // Octaves are counted with middle C as C3, so note 60 reads C3 and note 127 reads G8.
    return juce::MidiMessage::getMidiNoteName (note, true, true, 3);
}
} // namespace

Engine::MidiShape Engine::midiShape (const juce::String& uid) const
{
    MidiShape s;
    const auto g = gate (uid);
    // An unknown gate gets the default shape, and a known one falls back to the same defaults for
    // each value it lacks.
    if (! g.isValid())
        return s;
    s.channel = intOf (g[rig::channel], s.channel);
    s.channelOut = intOf (g[rig::channelOut], s.channelOut);
    s.transpose = intOf (g[rig::transpose], s.transpose);
    s.lowest = intOf (g[rig::lowest], s.lowest);
    s.highest = intOf (g[rig::highest], s.highest);
    s.velLow = intOf (g[rig::velLow], s.velLow);
    s.velHigh = intOf (g[rig::velHigh], s.velHigh);
    s.velFixed = intOf (g[rig::velFixed], s.velFixed);
    s.octDown = g.getProperty (rig::octDown, s.octDown);
    s.octUp = g.getProperty (rig::octUp, s.octUp);
    return s;
}

void Engine::setMidiShape (const juce::String& uid, const MidiShape& shape, const juce::String& stepName)
{
    auto g = gate (uid);
    if (! g.isValid())
        return;
    if (batchDepth == 0)
        step (undoManager, stepName.isNotEmpty() ? stepName : "MIDI " + describeGate (g));

    // Each write that changes a value reaches the running gate at once through
    // valueTreePropertyChanged, so the gate passes through mixed settings on the way.
    auto* um = &undoManager;
    g.setProperty (rig::channel, juce::jlimit (0, 16, shape.channel), um);
    g.setProperty (rig::channelOut, juce::jlimit (0, 16, shape.channelOut), um);
    g.setProperty (rig::transpose, juce::jlimit (-48, 48, shape.transpose), um);
    // Ends given the wrong way round are swapped: lowest 72 and highest 60 are stored as 60 and
    // 72. Velocities are treated alike, but start at 1 because a note-on with velocity 0 means
    // note off.
    g.setProperty (rig::lowest, juce::jlimit (0, 127, juce::jmin (shape.lowest, shape.highest)), um);
    g.setProperty (rig::highest, juce::jlimit (0, 127, juce::jmax (shape.lowest, shape.highest)), um);
    g.setProperty (rig::velLow, juce::jlimit (1, 127, juce::jmin (shape.velLow, shape.velHigh)), um);
    g.setProperty (rig::velHigh, juce::jlimit (1, 127, juce::jmax (shape.velLow, shape.velHigh)), um);
    g.setProperty (rig::velFixed, juce::jlimit (0, 127, shape.velFixed), um);
    g.setProperty (rig::octDown, shape.octDown, um);
    g.setProperty (rig::octUp, shape.octUp, um);
}

juce::String Engine::describeShape (const juce::String& uid) const
{
    const auto s = midiShape (uid);
    // Only settings that do something are named: channel 3, notes 60 to 127 and transpose 5 give "
    // ONLY CH 3  C3..G8  +5".
    juce::String text;
    if (s.channel > 0)
        text << "  ONLY CH " << s.channel;
    if (s.lowest > 0 || s.highest < 127)
        text << "  " << noteName (s.lowest) << ".." << noteName (s.highest);
    if (s.velLow > 1 || s.velHigh < 127)
        text << "  VEL " << s.velLow << ".." << s.velHigh;
    if (s.transpose != 0)
        text << "  " << (s.transpose > 0 ? "+" : "") << s.transpose;
    if (s.octDown)
        text << "  OCT BELOW";
    if (s.octUp)
        text << "  OCT ABOVE";
    if (s.velFixed > 0)
        text << "  FIXED " << s.velFixed;
    if (s.channelOut > 0)
        text << "  TO CH " << s.channelOut;
    return text;
}
} // namespace vesk::zanjara
