#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>
#include <cstdint>
#include <functional>

namespace vesk::zanjara
{
/** The rig's own transport: tempo, position in quarter notes, play and stop; 4/4 only.
    It is the play head of the processing graph and can follow one port's MIDI clock. */
class Clock : public juce::AudioPlayHead
{
public:
    /** What one audio block plays; written at the block's start, read during it (audio thread). */
    struct Block
    {
        double ppq = 0, ppqEnd = 0, bpm = 120, rate = 44100;
        int64_t samplePos = 0;
        int numSamples = 0;
        bool playing = false, started = false, stopped = false, relocated = false;
    };

    ~Clock() override = default;
    juce::Optional<PositionInfo> getPosition() const override;

    // Audio thread: the first and the last transport step of each block.
    void prepareBlock (int numSamples) noexcept;
    void advance() noexcept;

    // Followed MIDI clock (MIDI input thread, under the engine's MIDI lock).
    void songPosition (int sixteenths) noexcept;
    void tick (double nowMs) noexcept;
    void start() noexcept;
    void stop() noexcept;

    std::function<double()> now { [] { return juce::Time::getMillisecondCounterHiRes(); } };
    std::atomic<double> tempo { 120.0 };
    std::atomic<double> position { 0.0 };
    std::atomic<double> locateRequest { -1.0 };
    std::atomic<double> anchorPpq { -1.0 };
    std::atomic<double> anchorMs { 0.0 };
    std::atomic<int> playRequest { -1 };
    std::atomic<bool> playing { false };
    double rate = 44100.0;
    double ppq = 0.0;
    int64_t samplePos = 0;
    Block block;
    double intervals[24] {};
    int intervalCount = 0;
    int64_t ticks = 0;
    double lastTickMs = -1.0;
    double lastBpm = 0.0;

    static double clampTempo (double bpm) noexcept;
};
} // namespace vesk::zanjara
