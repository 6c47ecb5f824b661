/*
 * Keeps the transport's position and tempo and lets an incoming MIDI clock steer them. The MIDI
 * side leaves requests in atomics, where -1 means none; prepareBlock takes them at the start of a
 * block and fixes the values the block plays, and advance moves the position on at its end. Ticks
 * also set an anchor, a beat and the time it fell, towards which a playing position is drawn.
 */
#include "Clock.h"
#include <cmath>

namespace vesk::zanjara
{
double Clock::clampTempo (double bpm) noexcept
{
    // NaN must never reach the transport.
    return std::isfinite (bpm) ? juce::jlimit (30.0, 300.0, bpm) : 120.0;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> Clock::getPosition() const
{
    PositionInfo info;
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setTimeInSamples (block.samplePos);
    info.setTimeInSeconds (block.rate > 0 ? (double) block.samplePos / block.rate : 0.0);
    info.setPpqPosition (block.ppq);
    // A bar is four quarter notes: at 9.5 the bar count is 2 and the bar starts at 8.0.
    info.setPpqPositionOfLastBarStart (4.0 * std::floor (block.ppq / 4.0));
    info.setBpm (block.bpm);
    info.setBarCount ((int64_t) std::floor (block.ppq / 4.0));
    info.setIsPlaying (block.playing);
    info.setIsRecording (false);
    info.setIsLooping (false);
    return info;
}

// Audio thread.
void Clock::prepareBlock (int numSamples) noexcept
{
    block = Block();
    block.rate = rate;
    block.numSamples = numSamples;
    block.bpm = tempo.load (std::memory_order_relaxed);

    const double locate = locateRequest.exchange (-1.0);
    if (locate >= 0.0)
    {
        ppq = locate;
        // Quarter notes to samples at the current tempo: 8 at 120 bpm and 44100 Hz is 176400.
        samplePos = (int64_t) std::round (locate * 60.0 / juce::jmax (block.bpm, 1.0) * rate);
        block.relocated = true;
    }

    const int request = playRequest.exchange (-1);
    const bool running = playing.load (std::memory_order_relaxed);
    if (request == 1 && ! running)
    {
        playing.store (true);
        block.started = true;
    }
    else if (request == 0 && running)
    {
        playing.store (false);
        block.stopped = true;
    }
    block.playing = playing.load (std::memory_order_relaxed);

    const double anchor = anchorPpq.load();
    if (anchor >= 0.0 && block.playing && ! block.started && ! block.relocated)
    {
        const double target = anchor + (now() - anchorMs.load()) / 60000.0 * block.bpm;
        // An error above one quarter note is jumped; a smaller one is closed by a tenth per block,
        // so 0.2 moves the position by 0.02 and jitter in the ticks is smoothed.
        const double d = target - ppq;
        if (std::abs (d) > 1.0)
            ppq = target;
        else
            ppq += 0.1 * d;
    }

    block.ppq = ppq;
    block.ppqEnd = block.playing && rate > 0 ? block.ppq + numSamples / rate * block.bpm / 60.0 : block.ppq;
    block.samplePos = samplePos;
}

// Audio thread.
void Clock::advance() noexcept
{
    if (block.playing)
    {
        ppq = block.ppqEnd;
        samplePos += block.numSamples;
    }
    position.store (ppq, std::memory_order_relaxed);
}

void Clock::songPosition (int sixteenths) noexcept
{
    // MIDI clock has 24 ticks to a quarter note, six to a sixteenth: 16 sixteenths give tick 96
    // and beat 4.0.
    ticks = 6 * (int64_t) sixteenths;
    locateRequest.store (juce::jmax (0.0, sixteenths / 4.0));
}

void Clock::tick (double nowMs) noexcept
{
    anchorMs.store (nowMs);
    anchorPpq.store ((double) ticks / 24.0);
    ++ticks;
    if (lastTickMs >= 0.0)
    {
        const double e = nowMs - lastTickMs;
        if (e > 0.5 && e < 250.0)
            intervals[intervalCount++ % 24] = e;
    }
    lastTickMs = nowMs;
    if (intervalCount >= 24)
    {
        double sum = 0.0;
        for (auto e : intervals)
            sum += e;
        // The 24 intervals span one quarter note, so a sum of 500 ms gives 120.0 bpm, rounded to a
        // tenth.
        const double bpm = std::round (60000.0 / sum * 10.0) / 10.0;
        if (std::abs (bpm - lastBpm) >= 0.1)
        {
            lastBpm = bpm;
            tempo.store (clampTempo (bpm));
        }
    }
}

void Clock::start() noexcept
{
    // The tempo then waits for 24 new intervals, which overwrite all the old ones.
    intervalCount = 0;
    lastTickMs = -1.0;
    lastBpm = 0.0;
    ticks = 0;
    locateRequest.store (0.0);
    playRequest.store (1);
    anchorPpq.store (-1.0);
}

void Clock::stop() noexcept
{
    playRequest.store (0);
    anchorPpq.store (-1.0);
    // Keeps the pause from being measured as an interval.
    lastTickMs = -1.0;
}
} // namespace vesk::zanjara
