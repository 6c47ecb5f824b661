#pragma once

#include "Graph.h"
#include <vector>

namespace vesk::zanjara
{
/** One built render order of the graph: steps over a fixed set of channel and MIDI buffers, all
    allocated when it is built, so that playing it allocates nothing. */
class RenderSequence
{
public:
    struct Step
    {
        enum class Kind : juce::uint8
        {
            clear,
            copy,
            add,
            delay,
            process,
            audioIn,
            audioOut,
            midiClear,
            midiCopy,
            midiAdd
        };

        Kind kind = Kind::clear;
        int from = 0, to = 0;         // buffer indices (audio or MIDI by kind); a delay's line in `from`
        int first = 0, count = 0;     // process: its channels in `channels`
        juce::AudioProcessor* processor = nullptr;
    };

    /** Sizes the buffers and points every step at them; called once, when the build is done. */
    void allocate (int blockSize, int audioBuffers, int midiBuffers, int outputChannels);

    /** Audio thread: renders one block, in chunks of the prepared size when it is longer. */
    void perform (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi, juce::AudioPlayHead* playHead) noexcept;

    int generation = 0;
    std::vector<Step> steps;
    std::vector<int> channels;                     // buffer index of every processed channel
    std::vector<int> delayLengths;                 // one per delay step
    std::vector<Graph::Node::Ptr> nodes;           // keeps the processors alive while the sequence plays

private:
    void renderChunk (juce::AudioBuffer<float>& audio, int start, int n, juce::MidiBuffer& midi,
                      juce::AudioPlayHead* playHead) noexcept;

    struct DelayLine
    {
        std::vector<float> data;
        int read = 0, write = 0;
    };

    int blockSize = 0;
    juce::AudioBuffer<float> buffers, outputs;
    std::vector<juce::MidiBuffer> midiBuffers;
    juce::MidiBuffer midiChunk;
    std::vector<float*> channelPointers;
    std::vector<DelayLine> delayLines;
};

/** Builds the render sequence of the graph as it stands, in time linear in nodes plus connections. */
std::unique_ptr<RenderSequence> buildRenderSequence (const Graph& graph, int generation, int blockSize);
} // namespace vesk::zanjara
