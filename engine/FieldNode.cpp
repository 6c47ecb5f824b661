/*
 * Runs one wrapped product inside the graph and shapes its output on the audio thread. Each block
 * goes through the product with an ON/OFF crossfade, then gain, pan and metering, then the line-up
 * delay, and last the stem capture and the take tap, so both recordings hold the delayed and
 * levelled sound. Settings arrive through atomics and are read once per block as ramp targets or a
 * wanted delay. prepareToPlay must run first, because it sizes the buffers and settles the ramps.
 */
#include "FieldNode.h"
#include "Plumbing.h"
#include <cmath>

namespace vesk::zanjara
{
namespace
{
constexpr float sqrt2 = 1.4142135f;

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}
} // namespace

juce::AudioProcessor::BusesProperties FieldNode::busesAround (juce::AudioProcessor& product)
{
    // Side chains count only while enabled; a product that refuses all of them at once gets them one by one.
    if (! product.enableAllBuses())
    {
        for (int i = 0; i < product.getBusCount (true); ++i)
            product.getBus (true, i)->enable (true);
        for (int i = 0; i < product.getBusCount (false); ++i)
            product.getBus (false, i)->enable (true);
    }

    return Plumbing::discrete (product.getTotalNumInputChannels(), product.getTotalNumOutputChannels());
}

// The base class is built before the members, so busesAround still reads the product through the
// parameter; only afterwards is it moved into inner.
FieldNode::FieldNode (std::unique_ptr<juce::AudioProcessor> innerProcessor)
    : juce::AudioProcessor (busesAround (*innerProcessor)), inner (std::move (innerProcessor))
{
}

FieldNode::~FieldNode()
{
    dry.setSize (0, 0);
    line.setSize (0, 0);
    inner.reset();
}

const juce::String FieldNode::getName() const { return inner->getName(); }
double FieldNode::getTailLengthSeconds() const { return inner->getTailLengthSeconds(); }
bool FieldNode::acceptsMidi() const { return inner->acceptsMidi(); }
bool FieldNode::producesMidi() const { return inner->producesMidi(); }
bool FieldNode::isMidiEffect() const { return inner->isMidiEffect(); }
void FieldNode::getStateInformation (juce::MemoryBlock& block) { inner->getStateInformation (block); }
void FieldNode::setStateInformation (const void* data, int size) { inner->setStateInformation (data, size); }
void FieldNode::releaseResources() { inner->releaseResources(); }

void FieldNode::prepareToPlay (double sampleRate, int blockSize)
{
    rate = sampleRate;
    inner->setRateAndBufferSizeDetails (sampleRate, blockSize);
    inner->prepareToPlay (sampleRate, blockSize);
    // Read after the product is prepared, since a product may set its latency only there.
    followLatency();

    const int block = juce::jmax (0, blockSize);
    dry.setSize (juce::jmax (1, getTotalNumInputChannels()), block);

    const float step = Ramp::stepFor (sampleRate);
    onRamp.step = levelRamp.step = leftRamp.step = rightRamp.step = step;

    const int halfSecond = sampleRate > 0.0 ? (int) std::floor (0.5 * sampleRate) : 0;
    // Room for one block, half a second of delay and one spare sample: at 48000 Hz with blocks of
    // 512 that is 24513 samples, and the longest delay is 24000.
    line.setSize (2, block + halfSecond + 1);
    line.clear();
    linePos = 0;
    lineDelay = linePrevDelay = juce::jlimit (0, juce::jmax (0, line.getNumSamples() - block - 1), delaySamples.load());
    fadeLeft = 0;
    lineHeard = false;
    fadeLength = juce::jmax (1, (int) std::floor (0.02 * sampleRate));

    const bool isOn = on.load();
    // Settling puts each ramp at its value at once, so playback does not open with a glide left
    // from before. Pan settles at the centre gain; a field panned elsewhere glides there in its
    // first block.
    onRamp.settle (isOn ? 1.0f : 0.0f);
    levelRamp.settle (mute.load() ? 0.0f : finiteOr (level.load(), 1.0f));
    leftRamp.settle (1.0f);
    rightRamp.settle (1.0f);
    asleep = ! isOn;
}

// Audio thread.
void FieldNode::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    const int ins = juce::jmin (getTotalNumInputChannels(), channels);
    const int outs = juce::jmin (getTotalNumOutputChannels(), channels);
    const bool innerHasInputs = inner->getTotalNumInputChannels() > 0;

    onRamp.target = on.load (std::memory_order_relaxed) ? 1.0f : 0.0f;
    levelRamp.target = finiteOr (level.load (std::memory_order_relaxed), 1.0f);

    if (asleep && onRamp.target > 0.0f)
        asleep = false;

    if (asleep)
    {
        // An OFF effect passes its input on; an OFF instrument is silent.
        midi.clear();
        // An effect keeps the channels it has both as input and output and clears the rest; with 2
        // ins and 4 outs, channels 2 and 3 are cleared. An instrument starts at 0, which clears
        // them all.
        for (int c = innerHasInputs ? juce::jmin (ins, outs) : 0; c < channels; ++c)
            buffer.clear (c, 0, n);
    }
    else
    {
        const bool fading = onRamp.current != onRamp.target || onRamp.current < 1.0f;
        // The product works in place, so the input must be copied before it runs or the crossfade
        // would have no dry signal left.
        if (fading && ins > 0)
        {
            // Grows only when a block is larger than the prepared size or has more input channels;
            // otherwise the audio thread allocates nothing here.
            if (dry.getNumChannels() < ins || dry.getNumSamples() < n)
                dry.setSize (ins, n, false, false, true);
            for (int c = 0; c < ins; ++c)
                dry.copyFrom (c, 0, buffer, c, 0, n);
        }

        if (onRamp.target == 0.0f)
        {
            // Stepped exactly as the crossfade will step it: n × step alone can land on either
            // side of the float ramp's end, and a product must not fall asleep holding notes.
            auto probe = onRamp;
            for (int i = 0; i < n && probe.current > 0.0f; ++i)
                probe.next();
            if (probe.current <= 0.0f)
                for (int ch = 1; ch <= 16; ++ch)
                    midi.addEvent (juce::MidiMessage::allNotesOff (ch), juce::jmax (n - 1, 0));
        }

        inner->setPlayHead (getPlayHead());
        const auto started = juce::Time::getHighResolutionTicks();
        inner->processBlock (buffer, midi);
        const double seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - started);
        const double blockSeconds = juce::jmax ((double) n / rate, 0.000001);
        // A running average of the share of the block's time that the product used: 512 samples at
        // 48000 Hz last about 10.7 ms, so a steady 1.07 ms settles near 0.1. The floor on the
        // block's length keeps an empty block from dividing by zero.
        cpu.store ((float) (0.9 * cpu.load (std::memory_order_relaxed) + 0.1 * (seconds / blockSeconds)),
                   std::memory_order_relaxed);

        if (fading)
        {
            const auto start = onRamp;
            for (int j = 0; j < outs; ++j)
            {
                // Every channel replays the ramp from the same start, so all get the same gain at
                // the same sample. onRamp itself moves on once, after the loop; stepping it here
                // would advance it once per channel.
                auto ramp = start;
                auto* out = buffer.getWritePointer (j);
                const float* d = innerHasInputs && j < ins ? dry.getReadPointer (j) : nullptr;
                for (int i = 0; i < n; ++i)
                {
                    const float g = ramp.next();
                    // At g = 0.25 a quarter of the product is mixed with three quarters of the
                    // input. An instrument has no dry signal and simply fades to silence.
                    out[i] = out[i] * g + (d != nullptr ? d[i] : 0.0f) * (1.0f - g);
                }
            }
            for (int i = 0; i < n; ++i)
                onRamp.next();
            // From the next block on the product is no longer called, until ON raises the target
            // again.
            if (onRamp.current == 0.0f)
                asleep = true;
        }

        if (onRamp.target == 0.0f && onRamp.current == 0.0f)
            midi.clear();
    }

    if (outs >= 2)
    {
        const float p = finiteOr (pan.load (std::memory_order_relaxed), 0.0f);
        // Equal-power pan scaled to unity at the centre: p = 0 gives an angle of pi/4 and 0.7071 ×
        // 1.4142, about 1, on both sides, while p = -1 gives 1.414 left and 0 right. Values
        // outside -1 to 1 count as the nearest end.
        const float theta = p < -1.0f ? 0.0f
                          : p > 1.0f  ? juce::MathConstants<float>::halfPi
                                      : (p + 1.0f) * juce::MathConstants<float>::pi / 4.0f;
        leftRamp.target = std::cos (theta) * sqrt2;
        rightRamp.target = std::sin (theta) * sqrt2;
    }
    else
    {
        leftRamp.target = rightRamp.target = 1.0f;
    }
    // Mute replaces the level's target rather than the level, so it glides like any other gain
    // change and unmuting returns to the set level.
    if (mute.load (std::memory_order_relaxed))
        levelRamp.target = 0.0f;

    applyGainAndMeter (buffer, outs, n);
    applyLineUp (buffer, outs, n);
    captureStem (buffer, outs, n);
    tapTake (buffer, outs, n);
}

// Audio thread.
void FieldNode::applyGainAndMeter (juce::AudioBuffer<float>& buffer, int outs, int n) noexcept
{
    const bool settled = levelRamp.current == levelRamp.target && leftRamp.current == leftRamp.target
                         && rightRamp.current == rightRamp.target;
    float blockPeak = 0.0f;

    // The tolerance is for the pan law, whose centre gain is not exactly 1 in floats. Such a block
    // is only metered and its samples stay untouched.
    if (settled && levelRamp.current == 1.0f && std::abs (leftRamp.current - 1.0f) <= 0.000001f
        && std::abs (rightRamp.current - 1.0f) <= 0.000001f)
    {
        for (int c = 0; c < outs; ++c)
            blockPeak = juce::jmax (blockPeak, buffer.getMagnitude (c, 0, n));
    }
    else if (settled)
    {
        for (int c = 0; c < outs; ++c)
        {
            const float g = levelRamp.current * (c == 0 ? leftRamp.current : c == 1 ? rightRamp.current : 1.0f);
            buffer.applyGain (c, 0, n, g);
            blockPeak = juce::jmax (blockPeak, buffer.getMagnitude (c, 0, n));
        }
    }
    else
    {
        auto* const* data = outs > 0 ? buffer.getArrayOfWritePointers() : nullptr;
        // Samples are the outer loop so that the channels share one step of each ramp. Channels
        // past the second follow the level but not the pan.
        for (int i = 0; i < n; ++i)
        {
            const float g = levelRamp.next();
            const float l = leftRamp.next();
            const float r = rightRamp.next();
            for (int c = 0; c < outs; ++c)
            {
                const float y = data[c][i] * g * (c == 0 ? l : c == 1 ? r : 1.0f);
                data[c][i] = y;
                blockPeak = juce::jmax (blockPeak, std::abs (y));
            }
        }
    }

    if (blockPeak > peak.load (std::memory_order_relaxed))
        peak.store (blockPeak, std::memory_order_relaxed);
}

// Audio thread.
void FieldNode::applyLineUp (juce::AudioBuffer<float>& buffer, int outs, int n) noexcept
{
    const int length = line.getNumSamples();
    // A line with no room beyond this block cannot delay it, so the block passes on undelayed.
    if (outs <= 0 || length <= n + 1)
        return;

    // The block is written before the delayed sound is read, so a longer delay would read samples
    // this very block has just overwritten.
    const int wanted = juce::jlimit (0, length - n - 1, delaySamples.load (std::memory_order_relaxed));
    int fadeStart = fadeLeft;
    // A delay set before the first block after a prepare (a field made into a rig with a
    // lookahead) is no change anyone heard: a crossfade would bring the undelayed sound in.
    if (! lineHeard)
        lineDelay = linePrevDelay = wanted;
    lineHeard = true;
    if (wanted != lineDelay)
    {
        // A change during a running crossfade starts a full new one, from the delay that was being
        // faded to.
        linePrevDelay = lineDelay;
        lineDelay = wanted;
        fadeStart = fadeLength;
    }

    for (int c = 0; c < juce::jmin (outs, 2); ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        auto* store = line.getWritePointer (c);
        if (fadeStart == 0)
        {
            // No crossfade: the block goes into the line and comes back out at the delay, as whole
            // runs (what the sample loop below does, one sample at a time).
            const int first = juce::jmin (n, length - linePos);
            juce::FloatVectorOperations::copy (store + linePos, samples, first);
            juce::FloatVectorOperations::copy (store, samples + first, n - first);
            // At zero delay the samples stay as they are, but the line has still been filled, so a
            // later delay finds real history.
            if (lineDelay > 0)
            {
                const int from = (linePos - lineDelay + length) % length;
                const int run = juce::jmin (n, length - from);
                juce::FloatVectorOperations::copy (samples, store + from, run);
                juce::FloatVectorOperations::copy (samples + run, store, n - run);
            }
            continue;
        }
        // Local copies, so that the second channel starts from the same fade step and position as
        // the first.
        int k = fadeStart;
        int w = linePos;
        for (int j = 0; j < n; ++j)
        {
            store[w] = samples[j];
            int r = w - lineDelay;
            float y = store[r < 0 ? r + length : r];
            if (k > 0)
            {
                // A raised cosine gives the old delay's share: 1 when k equals fadeLength, 0.5
                // halfway, and close to 0 at the last step.
                const float a = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) k / (float) fadeLength);
                const int rp = w - linePrevDelay;
                y = y * (1.0f - a) + store[rp < 0 ? rp + length : rp] * a;
                --k;
            }
            samples[j] = y;
            if (++w == length)
                w = 0;
        }
    }

    // A crossfade may outlast the block: of 960 samples, a block of 512 leaves 448 for the next.
    fadeLeft = juce::jmax (0, fadeStart - n);
    linePos = (linePos + n) % length;
}

// Audio thread.
void FieldNode::captureStem (const juce::AudioBuffer<float>& buffer, int outs, int n) noexcept
{
    if (outs <= 0 || bounce == nullptr)
        return;

    // Only what still fits is taken. Once the stem is full, m is 0 and the position stands still;
    // a block that begins at a negative position is counted but not copied.
    const int m = juce::jmin (bounce->getNumSamples() - bouncePos, n);
    if (bounce->getNumChannels() >= 1 && m > 0 && bouncePos >= 0)
    {
        bounce->copyFrom (0, bouncePos, buffer, 0, 0, m);
        if (bounce->getNumChannels() >= 2)
            bounce->copyFrom (1, bouncePos, buffer, outs > 1 ? 1 : 0, 0, m);
    }
    bouncePos += juce::jmax (m, 0);
}

// Audio thread.
void FieldNode::tapTake (const juce::AudioBuffer<float>& buffer, int outs, int n) noexcept
{
    auto* writer = take.load();
    if (writer == nullptr || takeWindow == nullptr || outs <= 0)
        return;

    const int s = takeWindow->start;
    // The window may begin or end inside the block: a start of 100 and an end of 512 give the
    // writer 412 samples.
    const int e = juce::jmin (n, takeWindow->end);
    if (s < 0 || e <= s)
        return;

    // A mono field gives its one channel to both sides of the file.
    const float* runs[2] = { buffer.getReadPointer (0, s), buffer.getReadPointer (juce::jmin (outs, 2) - 1, s) };
    // A refused write is not counted here; finishTake finds it later, as fewer samples written
    // than the take holds.
    writer->write (runs, e - s);
}
} // namespace vesk::zanjara
