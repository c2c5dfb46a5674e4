/*
 * Checks duration text under many combinations of flags, frame rate and buffer size. The flags
 * decide which fields appear, whether they carry letters or colons and whether zero fields are
 * kept: 0x5F7 drops zeros, 0x1F7 prints them, 0x70 gives colons.
 */
#include "portable-core/time/NoxDurationText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

// The buffer is filled with '#' and closed at its last byte, so a missing terminator shows up as
// stray marks instead of a read past the end. A size above 64 would overstate the buffer.
std::string Format(int64_t ns, unsigned flags, int fps = 0, int size = 64)
{
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    buf[sizeof buf - 1] = '\0';
    KTAVFormatDuration(ns, buf, size, flags, fps);
    return std::string(buf);
}

TEST(DurationText, Examples)
{
    struct Case {
        int64_t ns;
        unsigned flags;
        int fps;
        const char* text;
    };
    // Unshown remainders are cut, not rounded: 59999999999 ns prints "0:59". At 25 frames a
    // second, the 120 ms left after 1 s make 3 frames. A negative value that comes out as zero in
    // the chosen fields loses its sign.
    const Case cases[] = {
        {1500000000, 0x5F7, 0, "1s 500ms"},
        {3725250000000, 0x5F7, 0, "1h 2m 5s 250ms"},
        {172800000000000, 0x5F7, 0, "2d"},
        {0, 0x5F7, 0, "0s"},
        {3600000000001, 0x5F7, 0, "1h 1ns"},
        {1500000000, 0x1F7, 0, "0d 0h 0m 1s 500ms 0us 0ns"},
        {3725000000000, 0x70, 0, "1:02:05"},
        {90061000000000, 0x70, 0, "25:01:01"},
        {1120000000, 0x78, 25, "0:00:01:03"},
        {59999999999, 0x30, 0, "0:59"},
        {59999999999, 0x34, 0, "0:59:999"},
        {3725000000000, 0x270, 0, "01:02:05"},
        {90061000000000, 0xF0, 0, "1:01:01:01"},
        {90061000000000, 0x2F0, 0, "001:01:01:01"},
        // Minutes not chosen: they carry into the seconds.
        {3725000000000, 0x50, 0, "1:125"},
        // Frames without a rate fall back to the sub-second fields.
        {1120000000, 0x7C, 0, "0:00:01:120"},
        // Frames replace the sub-second fields; carried seconds become frames.
        {2500000000, 0x0F, 10, "25"},
        {1120000000, 0x178, 25, "0h 0m 1s 3f"},
        {1500, 0x03, 0, "1:500"},
        {0, 0, 0, "0s"},
        {-1500000000, 0x5F7, 0, "-1s 500ms"},
        {-3725000000000, 0x70, 0, "-1:02:05"},
        {-5, 0x5F0, 0, "0s"},
        {std::numeric_limits<int64_t>::min(), 0x5F0, 0, "-106751d 23h 47m 16s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.ns, c.flags, c.fps), c.text) << c.ns << " flags 0x" << std::hex << c.flags;
}

TEST(DurationText, CutToTheBuffer)
{
    struct Case {
        int size;
        const char* text;
    };
    // The size counts the terminator, so the 8 characters of "1s 500ms" need 9. A size of -1 sets
    // no limit.
    const Case cases[] = {
        {1, ""},
        {2, "1"},
        {3, "1s"},
        {4, "1s "},  // the separator fits, the next digit does not
        {5, "1s 5"},
        {9, "1s 500ms"},
        {-1, "1s 500ms"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(1500000000, 0x5F7, 0, c.size), c.text) << c.size;
    EXPECT_EQ(Format(0, 0x5F7, 0, 2), "0");
}

TEST(DurationText, SizeZeroWritesNothing)
{
    char buf[4] = {'#', '#', '#', '\0'};
    // With size 0 not even a terminator may be written, so the buffer brings its own.
    KTAVFormatDuration(1500000000, buf, 0, 0x5F7, 0);
    EXPECT_STREQ(buf, "###");
}

} // namespace
