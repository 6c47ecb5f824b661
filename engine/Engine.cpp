/*
 * Builds the engine around its graph, prepares it for a rate and block size, and runs each audio
 * block. The constructor connects the clock, the rig tree and the MIDI hub to the engine, and the
 * destructor undoes this before it clears the graph. In a block the clock is set first, the graph
 * plays, the clock advances, and the take is offered the mix before the output is limited.
 */
#include "Engine.h"
#include "GraphIO.h"
#include "Master.h"
#include "RiverIn.h"
#include <cmath>

namespace vesk::zanjara
{

Engine::Engine (Maker& m, PortHub& h)
    : juce::AudioProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                             .withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
      maker (m),
      hub (h)
{
    // Before C++20 a default-constructed atomic holds no defined value, so each entry is set
    // before use.
    for (auto& entry : learnTable)
        entry.store (false);

    graph.setPlayHead (&clock);
    createIONodes();
    graph.addNode (std::make_unique<Master>(), masterNode);
    rigTree.addListener (this);
    hub.onMessage = [this] (const juce::String& port, const juce::MidiMessage& message) { midiIn (port, message); };
    startTimer (33);
}

Engine::~Engine()
{
    stopTimer();
    paramWatches.clear();
    if (takeState.load() != 0)
        takeState.store (0);
    finishTake();
    // Inputs are closed before the callback goes, so no message reaches a dying engine.
    hub.listenTo ({});
    hub.onMessage = nullptr;
    {
        const juce::ScopedLock sl (midiLock);
        // The map holds raw pointers, so it is emptied under the lock before the graph is cleared.
        riverInByPort.clear();
    }
    rigTree.removeListener (this);
    // With the listener already gone, no tree change can reach the engine and ask for another
    // update after this.
    cancelPendingUpdate();
    graph.clear();
}

void Engine::createIONodes()
{
    // The sync that follows builds the render sequence once.
    if (inputNode.uid != 0)
        graph.removeNode (inputNode);
    if (outputNode.uid != 0)
        graph.removeNode (outputNode);
    inputNode = NodeID (1);
    outputNode = NodeID (2);
    graph.addNode (std::make_unique<GraphIO> (GraphIO::Kind::input), inputNode);
    graph.addNode (std::make_unique<GraphIO> (GraphIO::Kind::output), outputNode);
}

void Engine::prepareToPlay (double rate, int block)
{
    sampleRate = rate;
    blockSize = block;
    clock.rate = rate > 0 ? rate : 44100.0;
    graph.setPlayConfigDetails (getTotalNumInputChannels(), getTotalNumOutputChannels(), rate, block);
    createIONodes();
    graph.prepareToPlay (rate, block);
    prepared.store (true);
    // The sync below runs at once, so an update still waiting is dropped.
    cancelPendingUpdate();
    sync();
}

void Engine::prepareFor (double rate)
{
    BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (2));
    layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (2));
    setBusesLayout (layout);
    setRateAndBufferSizeDetails (rate, 512);
    prepareToPlay (rate, 512);
}

void Engine::releaseResources()
{
    graph.releaseResources();
    prepared.store (false);
}

bool Engine::isBusesLayoutSupported (const BusesLayout& layout) const
{
    // Inputs may be absent, but an output of 1 to 32 channels is required.
    if (layout.inputBuses.size() > 0 && layout.getMainInputChannels() > 32)
        return false;
    if (layout.outputBuses.size() == 0)
        return false;
    const int outs = layout.getMainOutputChannels();
    return outs >= 1 && outs <= 32;
}

// Audio thread.
void Engine::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    // The host's MIDI is dropped here, so the graph starts each block with an empty buffer.
    midi.clear();

    const int n = buffer.getNumSamples();
    clock.prepareBlock (n);
    takeWindowForBlock (n);
    graph.processBlock (buffer, midi);
    clock.advance();
    masterTakeTap (buffer);
    blockCount.fetch_add (1);
    midi.clear();

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* s = buffer.getWritePointer (c);
        // The finite test comes first because limiting would turn infinity into 2.0 instead of
        // silence. The take tap above was handed the unlimited sample: 3.0 there, 2.0 here.
        for (int i = 0; i < n; ++i)
            s[i] = std::isfinite (s[i]) ? juce::jlimit (-2.0f, 2.0f, s[i]) : 0.0f;
    }
}

juce::ValueTree Engine::field (const juce::String& uid) const { return index.field (uid); }
} // namespace vesk::zanjara
