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
