/*
 * Plays a prepared list of steps over a pool of numbered audio and MIDI buffers. allocate sizes
 * that storage from the counts the builder reached, so it comes after the builder has filled
 * channels and delayLengths. Each audio callback then enters perform, which cuts the block into
 * pieces the buffers can hold, and renderChunk runs the steps in list order for each piece. A
 * step's result reaches later steps only through the shared buffers, so the order of the list
 * matters.
 */
#include "RenderSequence.h"
#include "GraphIO.h"

namespace vesk::zanjara
{
namespace
{
// Room for a busy block of MIDI, so that merging and copying never grow a buffer while playing.
constexpr int midiBytes = 4096;
} // namespace

void RenderSequence::allocate (int block, int audioCount, int midiCount, int outputChannels)
{
    // At least 1, because perform advances by blockSize and would loop forever on 0.
    blockSize = juce::jmax (1, block);
    buffers.setSize (juce::jmax (1, audioCount), blockSize);
    buffers.clear();
    outputs.setSize (juce::jmax (1, outputChannels), blockSize);
    outputs.clear();
    midiBuffers.resize ((size_t) juce::jmax (1, midiCount));
    for (auto& m : midiBuffers)
        m.ensureSize (midiBytes);
    midiChunk.ensureSize (midiBytes);

    // Taken only after setSize, which may move the samples: resizing buffers later would leave
    // these pointers dangling.
    channelPointers.resize (channels.size());
    for (size_t i = 0; i < channels.size(); ++i)
        channelPointers[i] = buffers.getWritePointer (channels[i]);

    delayLines.resize (delayLengths.size());
    for (size_t i = 0; i < delayLengths.size(); ++i)
    {
        // As JUCE's graph delays a channel: a line one longer than the delay, written ahead of the read.
        delayLines[i].data.assign ((size_t) delayLengths[i] + 1, 0.0f);
        // Counts on read starting at 0: a delay of 3 gives 4 entries and write starts at 3, so the
        // first sample comes out at the fourth read.
        delayLines[i].write = delayLengths[i];
    }
}

// Audio thread.
void RenderSequence::perform (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi, juce::AudioPlayHead* playHead) noexcept
{
    const int n = audio.getNumSamples();
    if (n <= blockSize)
    {
        renderChunk (audio, 0, n, midi, playHead);
    }
    else
    {
        // With a blockSize of 512, 1200 samples run as 512, 512 and 176; an event at 600 lands at
        // 88 in the second chunk.
        for (int start = 0; start < n; start += blockSize)
        {
            const int length = juce::jmin (blockSize, n - start);
            midiChunk.clear();
            midiChunk.addEvents (midi, start, length, -start);
            renderChunk (audio, start, length, midiChunk, playHead);
        }
    }
    midi.clear();
}

// Audio thread.
void RenderSequence::renderChunk (juce::AudioBuffer<float>& audio, int start, int n, juce::MidiBuffer&,
                                  juce::AudioPlayHead* playHead) noexcept
{
    using Kind = Step::Kind;
    using FVO = juce::FloatVectorOperations;
    // Cleared first because audioOut steps add. The result is gathered here rather than in audio,
    // which audioIn steps still have to read.
    for (int c = 0; c < outputs.getNumChannels(); ++c)
        FVO::clear (outputs.getWritePointer (c), n);

    for (const auto& step : steps)
    {
        switch (step.kind)
        {
            case Kind::clear:
                FVO::clear (buffers.getWritePointer (step.to), n);
                break;
            case Kind::copy:
                FVO::copy (buffers.getWritePointer (step.to), buffers.getReadPointer (step.from), n);
                break;
            case Kind::add:
                FVO::add (buffers.getWritePointer (step.to), buffers.getReadPointer (step.from), n);
                break;
            case Kind::delay:
            {
                // Here `from` is the index of a delay line, not of a buffer. Its positions carry
                // on from chunk to chunk.
                auto& line = delayLines[(size_t) step.from];
                auto* data = buffers.getWritePointer (step.to);
                const int size = (int) line.data.size();
                for (int i = 0; i < n; ++i)
                {
                    line.data[(size_t) line.write] = data[i];
                    data[i] = line.data[(size_t) line.read];
                    if (++line.read >= size)
                        line.read = 0;
                    if (++line.write >= size)
                        line.write = 0;
                }
                break;
            }
            case Kind::audioIn:
                // Channels that audio lacks keep the silence of the clear steps the builder put
                // before this one.
                for (int c = 0; c < juce::jmin (step.count, audio.getNumChannels()); ++c)
                    FVO::copy (channelPointers[(size_t) (step.first + c)], audio.getReadPointer (c, start), n);
                break;
            case Kind::audioOut:
                for (int c = 0; c < juce::jmin (step.count, outputs.getNumChannels()); ++c)
                    FVO::add (outputs.getWritePointer (c), channelPointers[(size_t) (step.first + c)], n);
                break;
            case Kind::process:
            {
                auto& processor = *step.processor;
                processor.setPlayHead (playHead);
                float* none[1] = { nullptr };
                // The view refers to the pool buffers without copying, so the processor's output
                // replaces its input in place.
                juce::AudioBuffer<float> view (step.count > 0 ? channelPointers.data() + step.first : none, step.count, n);
                auto& events = midiBuffers[(size_t) step.to];
                // Held across the check and the call, so that suspendProcessing on another thread
                // cannot take effect between them.
                const juce::ScopedLock lock (processor.getCallbackLock());
                if (processor.isSuspended())
                    view.clear();
                else
                    processor.processBlock (view, events);
                break;
            }
            case Kind::midiClear:
                midiBuffers[(size_t) step.to].clear();
                break;
            case Kind::midiCopy:
                // addEvents merges, so events left by the buffer's previous user must go first.
                midiBuffers[(size_t) step.to].clear();
                midiBuffers[(size_t) step.to].addEvents (midiBuffers[(size_t) step.from], 0, n, 0);
                break;
            case Kind::midiAdd:
                midiBuffers[(size_t) step.to].addEvents (midiBuffers[(size_t) step.from], 0, n, 0);
                break;
        }
    }

    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        if (c < outputs.getNumChannels())
            FVO::copy (audio.getWritePointer (c, start), outputs.getReadPointer (c), n);
        else
            FVO::clear (audio.getWritePointer (c, start), n);
    }
}
} // namespace vesk::zanjara
