/*
 * Builds the expected controller mode from small tables and compares it byte for byte with what
 * the engine returns. The mode is two MIDI system exclusive messages in one block, each with a
 * header, a name, 24 control records and then 24 labels. Selected places are compared once more
 * with bytes written out by hand, so a mistake in the table builder cannot hide. At the end the
 * rig is changed and the same bytes are asked for again.
 */
#include "engine/Engine.h"
#include "support/TestDoubles.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vesk::zanjara;
using vesk::test::TestMaker;
using vesk::test::TestPortHub;

namespace
{
using Bytes = std::vector<int>;

// One row of controls of the custom mode, written out as the device layout fixes it.
struct Row
{
    // The id and the CC belong to the first of eight controls, and each further control adds 1.
    // The last number fills the upper half of its byte, so 1 is sent as 0x10.
    int firstId, firstCc, s1, s2, s3;
    const char* word;
};

// Header and name take 13 + 9 = 22 bytes and three rows of records 3 * 8 * 11 = 264, so the labels
// start at offset 286.
Bytes page (int number, std::initializer_list<Row> rows)
{
    Bytes out { 0xF0, 0x00, 0x20, 0x29, 0x02, 0x15, 0x05, 0x00, 0x45, number, 0x7F, 0x20, 0x09 };
    for (char c : std::string ("VESK HOST"))
        out.push_back (c);
    for (const auto& r : rows)
        for (int i = 0; i < 8; ++i)
            for (int b : { 0x49, r.firstId + i, 0x02, r.s1, r.s2, 0x0C, r.s3 * 0x10, 0x00, r.firstCc + i, 0x7F, 0x00 })
                out.push_back (b);
    // Labels follow after the records of all rows, which is why the rows are walked a second time.
    for (const auto& r : rows)
        for (int i = 0; i < 8; ++i)
        {
            const auto label = std::to_string (i + 1) + " " + r.word;
            // The label's length is added to 0x60: "1 SEND A" has 8 characters and gives 0x68.
            out.push_back (0x60 + (int) label.size());
            out.push_back (r.firstId + i);
            for (char c : label)
                out.push_back (c);
        }
    out.push_back (0xF7);
    return out;
}

Bytes expected()
{
    auto bytes = page (0x00, { { 0x10, 13, 0x1D, 0x03, 0, "SEND A" },
                               { 0x18, 21, 0x19, 0x03, 0, "SEND B" },
                               { 0x20, 29, 0x25, 0x03, 0, "PAN" } });
    const auto second = page (0x03, { { 0x28, 5, 0x00, 0x00, 0, "LEVEL" },
                                      { 0x30, 37, 0x0D, 0x03, 1, "SOLO" },
                                      { 0x38, 45, 0x05, 0x03, 1, "MUTE" } });
    bytes.insert (bytes.end(), second.begin(), second.end());
    return bytes;
}

Bytes of (const juce::MemoryBlock& block)
{
    Bytes out;
    // Going through an unsigned byte keeps 0xF0 at 240; a signed char would turn it into -16.
    for (size_t i = 0; i < block.getSize(); ++i)
        out.push_back ((int) (juce::uint8) block[i]);
    return out;
}

Bytes slice (const Bytes& b, size_t from, size_t count) { return Bytes (b.begin() + (long) from, b.begin() + (long) (from + count)); }
} // namespace

TEST (LaunchControlXL3, TheCustomModeIsExactlyTheFixedBytes)
{
    TestMaker maker;
    TestPortHub hub;
    Engine engine (maker, hub);
    const auto first = of (engine.launchControlXL3Mode());

    // Page 00 has 503 bytes and page 03 has 487. This must stop the test on failure, because the
    // slices below do not check their range.
    ASSERT_EQ (first.size(), 990u);
    EXPECT_EQ (first, expected());

    // The fixed examples: the start of page 00, its first records, and page 03's.
    EXPECT_EQ (slice (first, 0, 22), (Bytes { 0xF0, 0x00, 0x20, 0x29, 0x02, 0x15, 0x05, 0x00, 0x45, 0x00, 0x7F,
                                             0x20, 0x09, 0x56, 0x45, 0x53, 0x4B, 0x20, 0x48, 0x4F, 0x53, 0x54 }));
    EXPECT_EQ (slice (first, 22, 11), (Bytes { 0x49, 0x10, 0x02, 0x1D, 0x03, 0x0C, 0x00, 0x00, 0x0D, 0x7F, 0x00 }));
    EXPECT_EQ (slice (first, 22 + 264, 10), (Bytes { 0x68, 0x10, 0x31, 0x20, 0x53, 0x45, 0x4E, 0x44, 0x20, 0x41 }));
    EXPECT_EQ (first[502], 0xF7);
    EXPECT_EQ (first[503], 0xF0);
    EXPECT_EQ (first[503 + 9], 0x03);
    // Skipping eight records of 11 bytes lands on the second row, where CC 37 appears as 0x25.
    EXPECT_EQ (slice (first, 503 + 22 + 8 * 11, 11),
               (Bytes { 0x49, 0x30, 0x02, 0x0D, 0x03, 0x0C, 0x10, 0x00, 0x25, 0x7F, 0x00 }));
    EXPECT_EQ (slice (first, 503 + 22 + 264, 9), (Bytes { 0x67, 0x28, 0x31, 0x20, 0x4C, 0x45, 0x56, 0x45, 0x4C }));
    EXPECT_EQ (first.back(), 0xF7);

    // Between its first and last byte a system exclusive message may carry only values below 0x80.
    // The four places left out are the starts and ends of the two messages.
    for (size_t i = 0; i < first.size(); ++i)
        if (i != 0 && i != 502 && i != 503 && i != 989)
            EXPECT_LT (first[i], 0x80) << i;

    // Whatever the rig holds, the same bytes.
    engine.addField (TestMaker::info ("VESK BELL", "INSTRUMENT"));
    engine.rigTree.setProperty (rig::name, "SOMETHING ELSE ~", nullptr);
    EXPECT_EQ (of (engine.launchControlXL3Mode()), first);
}
