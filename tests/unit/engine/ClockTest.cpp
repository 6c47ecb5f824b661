/*
 * Drives a Clock by hand, block by block, with no audio device. A test stores requests in
 * playRequest or locateRequest, calls prepareBlock to take them up and fill block, and calls
 * advance to move the position on to the next block, so the order prepare, read, advance matters.
 * The later tests feed the MIDI clock side, where ticks, song positions and starts set the tempo
 * and the anchor that the position follows.
 */
#include "engine/Clock.h"
#include <gtest/gtest.h>

using vesk::zanjara::Clock;

namespace
{
void setUp (Clock& c, double rate, double bpm)
{
    c.rate = rate;
    c.tempo = bpm;
}
} // namespace

TEST (Clock, PlayRequestStartsAndAdvancesByBlock)
{
    Clock c;
    setUp (c, 48000.0, 120.0);
    c.playRequest = 1;
    c.prepareBlock (480);
    EXPECT_TRUE (c.block.started);
    EXPECT_TRUE (c.block.playing);
    EXPECT_DOUBLE_EQ (c.block.ppq, 0.0);
    // 480 samples at 48000 Hz last 0.01 s, and 120 BPM is two quarter notes a second, so the block
    // spans 0.02.
    EXPECT_NEAR (c.block.ppqEnd, 0.02, 1e-12);
    c.advance();
    c.prepareBlock (480);
    EXPECT_FALSE (c.block.started);
    EXPECT_NEAR (c.block.ppq, 0.02, 1e-12);
    EXPECT_NEAR (c.block.ppqEnd, 0.04, 1e-12);
    EXPECT_EQ (c.block.samplePos, 480);
    c.advance();
    EXPECT_NEAR (c.position.load(), 0.04, 1e-12);
}

TEST (Clock, LocateConvertsToSamplesAtTempo)
{
    Clock c;
    setUp (c, 44100.0, 120.0);
    c.locateRequest = 8.0;
    c.prepareBlock (512);
    EXPECT_TRUE (c.block.relocated);
    // 8 quarter notes at 120 BPM take 4 s, and 4 * 44100 = 176400.
    EXPECT_EQ (c.block.samplePos, 176400);
    EXPECT_DOUBLE_EQ (c.block.ppq, 8.0);
    // stopped: the block does not move
    EXPECT_DOUBLE_EQ (c.block.ppqEnd, 8.0);
    // -1 means no request: the block has used this one up, so the next will not locate again.
    EXPECT_DOUBLE_EQ (c.locateRequest.load(), -1.0);
}

TEST (Clock, RedundantRequestsSetNoFlag)
{
    Clock c;
    c.playRequest = 0;   // stop while stopped
    c.prepareBlock (64);
    EXPECT_FALSE (c.block.stopped);
    EXPECT_FALSE (c.block.playing);

    c.playRequest = 1;
    c.prepareBlock (64);
    c.advance();
    c.playRequest = 1;   // play while playing
    c.prepareBlock (64);
    EXPECT_FALSE (c.block.started);
    EXPECT_TRUE (c.block.playing);

    c.playRequest = 0;
    c.prepareBlock (64);
    EXPECT_TRUE (c.block.stopped);
    EXPECT_FALSE (c.block.playing);
}

TEST (Clock, PositionInfoFollowsTheBlock)
{
    Clock c;
    setUp (c, 48000.0, 90.0);
    c.locateRequest = 9.5;
    c.playRequest = 1;
    c.prepareBlock (256);
    const auto info = *c.getPosition();
    EXPECT_EQ (info.getTimeSignature()->numerator, 4);
    EXPECT_EQ (info.getTimeSignature()->denominator, 4);
    EXPECT_DOUBLE_EQ (*info.getPpqPosition(), 9.5);
    // Bars of four quarter notes start at 0, 4 and 8, so 9.5 lies in the third, which counts as 2
    // from zero.
    EXPECT_DOUBLE_EQ (*info.getPpqPositionOfLastBarStart(), 8.0);
    EXPECT_EQ (*info.getBarCount(), 2);
    EXPECT_DOUBLE_EQ (*info.getBpm(), 90.0);
    EXPECT_TRUE (info.getIsPlaying());
    EXPECT_EQ (*info.getTimeInSamples(), c.block.samplePos);
}

TEST (Clock, SongPositionLocatesAndAnchorsTheNextTick)
{
    Clock c;
    c.songPosition (16);
    EXPECT_DOUBLE_EQ (c.locateRequest.load(), 4.0);
    // A song position counts sixteenths: 16 of them are 4 quarter notes, at 24 ticks each 96.
    EXPECT_EQ (c.ticks, 96);
    c.tick (1000.0);
    EXPECT_DOUBLE_EQ (c.anchorPpq.load(), 4.0);
    EXPECT_DOUBLE_EQ (c.anchorMs.load(), 1000.0);
    EXPECT_EQ (c.ticks, 97);
}

TEST (Clock, TempoFromTwentyFourIntervals)
{
    struct Case
    {
        double intervalMs;
        double expectedTempo;   // after 25 ticks (24 intervals)
    };
    const Case cases[] = {
        { 20.833, 120.0 },   // 60000 / (24 * 20.833) = 120.0 to the nearest 0.1
        { 0.4, 120.0 },      // too short: ignored, the tempo stays
        { 300.0, 120.0 },    // too long: ignored
        { 125.0, 30.0 },     // 20 BPM, clamped to 30
    };
    for (const auto& k : cases)
    {
        Clock c;
        c.tempo = 100.0;   // a tempo that the follow must replace when it can
        double t = 0.0;
        for (int i = 0; i < 25; ++i, t += k.intervalMs)
            c.tick (t);
        // A rejected interval must leave the 100 BPM set above, not the 120 in the table.
        const bool taken = k.intervalMs > 0.5 && k.intervalMs < 250.0;
        EXPECT_DOUBLE_EQ (c.tempo.load(), taken ? k.expectedTempo : 100.0) << k.intervalMs;
    }
}

TEST (Clock, StartClearsTheIntervals)
{
    Clock c;
    double t = 0.0;
    for (int i = 0; i < 25; ++i, t += 20.833)
        c.tick (t);
    ASSERT_DOUBLE_EQ (c.tempo.load(), 120.0);

    c.start();
    EXPECT_EQ (c.playRequest.load(), 1);
    EXPECT_DOUBLE_EQ (c.locateRequest.load(), 0.0);
    EXPECT_DOUBLE_EQ (c.anchorPpq.load(), -1.0);
    for (int i = 0; i < 24; ++i, t += 25.0)   // 100 BPM, one interval short of taking it
        c.tick (t);
    // Had the old intervals stayed, these ticks would already have moved the tempo away from 120.
    EXPECT_DOUBLE_EQ (c.tempo.load(), 120.0);
    c.tick (t);
    EXPECT_DOUBLE_EQ (c.tempo.load(), 100.0);
}

TEST (Clock, FollowPullsByATenthAndJumpsBeyondAQuarter)
{
    for (const auto lag : { 0.5, 2.0 })
    {
        Clock c;
        double nowMs = 10000.0;
        c.now = [&nowMs] { return nowMs; };
        c.rate = 48000.0;
        c.playRequest = 1;
        c.prepareBlock (0);   // start (no slew in the starting block)
        c.advance();
        c.anchorPpq = lag;
        c.anchorMs = nowMs;
        c.prepareBlock (0);
        // A lag of 0.5 is closed by a tenth, to 0.05, while 2.0 is over one quarter note and is
        // jumped whole. The fixed now and the empty block add no movement of their own.
        EXPECT_NEAR (c.block.ppq, lag > 1.0 ? lag : 0.1 * lag, 1e-12) << lag;
    }
}

TEST (Clock, TempoClampRejectsNonFinite)
{
    EXPECT_DOUBLE_EQ (Clock::clampTempo (400.0), 300.0);
    EXPECT_DOUBLE_EQ (Clock::clampTempo (-5.0), 30.0);
    // NaN and infinity fall back to 120 instead of to the nearer limit.
    EXPECT_DOUBLE_EQ (Clock::clampTempo (std::numeric_limits<double>::quiet_NaN()), 120.0);
    EXPECT_DOUBLE_EQ (Clock::clampTempo (std::numeric_limits<double>::infinity()), 120.0);
}
