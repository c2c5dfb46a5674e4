// The channel-layout and level-measuring kernels on the values their
// definitions give, through their runners.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "portable-core/sound/SoundLoopsRunners.h"

namespace {

// Hands each kernel a context struct and reads the results back from that struct, the output
// arrays and the pointers the kernel moved. The channel kernels advance the caller's plane and
// buffer pointers, the mix kernels report how many frames they did, 0 for a layout they refuse,
// and the meter kernels fill per-channel peaks, clip counts and sums of squares.
TEST(SoundLoopsDeinterleave, MovesEveryPointerPastWhatItCopied)
{
    alignas(16) int16_t source[40], left[20], right[20];
    std::iota(source, source + 40, 0);
    void* planes[2] = {left, right};
    void* buffer = source;
    SoundLoopsChannelContext r{planes, &buffer, 20, 2, 2, 0};
    SoundLoopsDeinterleave(&r);
    EXPECT_EQ(static_cast<uint8_t*>(planes[0]) - reinterpret_cast<uint8_t*>(left), 40);
    EXPECT_EQ(static_cast<uint8_t*>(planes[1]) - reinterpret_cast<uint8_t*>(right), 40);
    EXPECT_EQ(static_cast<uint8_t*>(buffer) - reinterpret_cast<uint8_t*>(source), 80);
    EXPECT_EQ(r.mProcessed, 20);
    for (int f = 0; f < 20; ++f) {
        EXPECT_EQ(left[f], 2 * f);
        EXPECT_EQ(right[f], 2 * f + 1);
    }
}

TEST(SoundLoopsDeinterleave, SkipsNullChannelsButPassesTheirSamples)
{
    uint8_t source[5 * 9], a[15] = {}, c[15] = {};
    std::iota(source, source + 45, 0);
    void* planes[3] = {a, nullptr, c};
    void* buffer = source;
    SoundLoopsChannelContext r{planes, &buffer, 5, 3, 3, 0};
    SoundLoopsDeinterleave(&r);
    EXPECT_EQ(planes[1], nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(buffer), source + 45);
    // Frame 1 starts at source byte 9, and its third channel two 3-byte samples later, at 15; the
    // null channel in between is stepped over, not closed up.
    EXPECT_EQ(a[3], 9);
    EXPECT_EQ(c[3], 15);

    void* none[1] = {nullptr};
    buffer = source;
    SoundLoopsChannelContext mono{none, &buffer, 7, 1, 2, 0};
    SoundLoopsDeinterleave(&mono);
    // A single null channel leaves the buffer where it was, unlike the three-channel case, though
    // all 7 frames count as processed.
    EXPECT_EQ(buffer, source);
    EXPECT_EQ(mono.mProcessed, 7);
}

TEST(SoundLoopsInterleave, WritesFramesInChannelOrder)
{
    alignas(16) float planes[4][8], out[32] = {};
    for (int c = 0; c < 4; ++c)
        for (int f = 0; f < 8; ++f)
            planes[c][f] = static_cast<float>(10 * c + f);
    void* sources[4] = {planes[0], planes[1], planes[2], planes[3]};
    void* buffer = out;
    SoundLoopsChannelContext r{sources, &buffer, 8, 4, 4, 0};
    SoundLoopsInterleave(&r);
    EXPECT_EQ(static_cast<uint8_t*>(buffer) - reinterpret_cast<uint8_t*>(out), 128);
    for (int f = 0; f < 8; ++f)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(out[4 * f + c], 10 * c + f);

    alignas(16) uint8_t bytes[48], copy[48] = {};
    std::iota(bytes, bytes + 48, 1);
    void* one[1] = {bytes};
    buffer = copy;
    // 37 one-byte samples leave 5 past the last whole 16 bytes; the source runs from 1 so that a
    // byte written too far would differ from the zero at copy[37].
    SoundLoopsChannelContext mono{one, &buffer, 37, 1, 1, 0};
    SoundLoopsInterleave(&mono);
    EXPECT_EQ(0, std::memcmp(copy, bytes, 37));
    EXPECT_EQ(copy[37], 0);
    EXPECT_EQ(static_cast<uint8_t*>(buffer), copy + 37);
    EXPECT_EQ(static_cast<uint8_t*>(one[0]), bytes + 37);
}

TEST(SoundLoopsMixdown, AveragesPairsRoundingHalvesUp)
{
    struct Case {
        int16_t l, r, expected;
    };
    // The mean is (l + r + 1) >> 1: 1 and 2 give 2, -1 and -2 give -1, -32768 and 32767 give 0.
    // Full-scale pairs need a sum wider than 16 bits.
    const Case cases[] = {{1, 2, 2}, {-1, -2, -1}, {32767, 32767, 32767}, {-32768, -32768, -32768}, {-32768, 32767, 0}};
    for (const Case& c : cases) {
        alignas(16) int16_t in[16], out[8] = {};
        for (int f = 0; f < 8; ++f) {
            in[2 * f] = c.l;
            in[2 * f + 1] = c.r;
        }
        SoundLoopsMixContext r{out, in, 8, 2, 2, 2, 0};
        SoundLoopsMixdown(&r);
        EXPECT_EQ(r.mProcessed, 8);
        EXPECT_EQ(out[7], c.expected) << c.l << " " << c.r;
    }
    alignas(16) float in[26] = {}, out[13] = {};
    // Of 13 float frames only 8 are done; mProcessed tells the caller where the remaining 5 start.
    SoundLoopsMixContext f13{out, in, 13, 2, 1, 4, 0};
    SoundLoopsMixdown(&f13);
    EXPECT_EQ(f13.mProcessed, 8);
    SoundLoopsMixContext offAlignment{out + 1, in, 13, 2, 1, 4, 0};
    SoundLoopsMixdown(&offAlignment);
    EXPECT_EQ(offAlignment.mProcessed, 0);
    SoundLoopsMixContext threeChannels{out, in, 13, 3, 1, 4, 0};
    SoundLoopsMixdown(&threeChannels);
    EXPECT_EQ(threeChannels.mProcessed, 0);
}

TEST(SoundLoopsReplicate, BackwardInPlaceLosesNoSample)
{
    alignas(16) int16_t buffer[32];
    for (int i = 0; i < 16; ++i)
        buffer[i] = static_cast<int16_t>(100 + i);
    // Source and destination are one buffer. Frame 15 must go to slots 30 and 31 first: going
    // forward, frame 0 would overwrite sample 1 before it was read.
    SoundLoopsMixContext r{buffer, buffer, 16, 2, -1, 2, 0};
    SoundLoopsReplicate(&r);
    EXPECT_EQ(r.mProcessed, 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(buffer[2 * i], 100 + i);
        EXPECT_EQ(buffer[2 * i + 1], 100 + i);
    }
    SoundLoopsMixContext wrongWidth{buffer, buffer, 16, 2, 0, 3, 0};
    SoundLoopsReplicate(&wrongWidth);
    EXPECT_EQ(wrongWidth.mProcessed, 0);
}

// Sets the input fields and leaves the rest zero. The stride is in bytes from one vector to the
// next.
SoundLoopsMeterContext Meter(const void* data, int channels, int rows, int perRow, int stride)
{
    SoundLoopsMeterContext r{};
    r.mData = data;
    r.mChannelCount = channels;
    r.mRowCount = rows;
    r.mVectorsPerRow = perRow;
    r.mStride = stride;
    return r;
}

TEST(SoundLoopsMeasure, FloatPeakClipsAndSquares)
{
    alignas(16) float samples[8] = {0.5f, -1.0f, 1.5f, 0.25f};
    SoundLoopsMeterContext r = Meter(samples, 1, 1, 1, 32);
    SoundLoopsMeasureFloatAligned(&r);
    EXPECT_EQ(r.mPeak[0], 1.5f);
    // Clipping counts magnitudes of 1.0 and up, so -1.0 and 1.5 make 2; the squares 0.25 + 1 +
    // 2.25 + 0.0625 sum to 3.5625, exact in float.
    EXPECT_EQ(r.mClipTotal[0], 2);
    EXPECT_EQ(r.mRowClipMaximum[0], 2);
    EXPECT_EQ(r.mSumOfSquares[0], 3.5625f);
    EXPECT_EQ(r.mEnd, samples + 8);
}

TEST(SoundLoopsMeasure, SixteenBitFullScaleOnBothSides)
{
    alignas(16) int16_t samples[8] = {-32768, 16384};
    SoundLoopsMeterContext r = Meter(samples, 1, 1, 1, 16);
    SoundLoopsMeasureInt16Aligned(&r);
    EXPECT_EQ(r.mPeak[0], 1.0f);
    EXPECT_EQ(r.mClipTotal[0], 1);
    EXPECT_NEAR(r.mSumOfSquares[0], 1.2500006f, 1e-7);
    int16_t positive[8] = {32767};
    r = Meter(positive, 1, 1, 1, 16);
    SoundLoopsMeasureInt16(&r);
    EXPECT_EQ(r.mPeak[0], 1.0f);
}

TEST(SoundLoopsMeasure, LanesFoldIntoChannelsAndExtraSamplesAreNotCounted)
{
    // Three float channels, two frames a vector: lanes 6 and 7 belong to the
    // next frame and count for nothing.
    std::vector<float> frames(3 * 5);
    // Only the middle channel is at full scale. Lane 7 of each vector also falls on it (floats 7
    // and 13), so counting the spare lanes would give 6 clips, not 4.
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = (i % 3 == 1) ? 1.0f : 0.125f;
    SoundLoopsMeterContext r = Meter(frames.data(), 3, 1, 2, 24);  // 4 frames measured
    SoundLoopsMeasureFloat(&r);
    EXPECT_EQ(r.mPeak[0], 0.125f);
    EXPECT_EQ(r.mPeak[1], 1.0f);
    EXPECT_EQ(r.mClipTotal[1], 4);
    EXPECT_EQ(r.mClipTotal[0], 0);
    EXPECT_EQ(r.mSumOfSquares[1], 4.0f);
    EXPECT_EQ(r.mEnd, frames.data() + 12);

    // Rows: the row maximum is the largest count of one row.
    alignas(16) int16_t clipped[3 * 8] = {};
    // Every second sample is channel 0: rows 0, 1 and 2 hold 1, 2 and 1 clips of it, so the total
    // is 4 and the row maximum 2.
    clipped[0] = 32767;
    clipped[8] = 32767;
    clipped[10] = -32768;
    clipped[16] = 32767;
    r = Meter(clipped, 2, 3, 1, 16);
    SoundLoopsMeasureInt16Aligned(&r);
    EXPECT_EQ(r.mClipTotal[0], 4);
    EXPECT_EQ(r.mRowClipMaximum[0], 2);
}

TEST(SoundLoopsMeasure, NoRowsGiveZeroAndEndAtTheData)
{
    alignas(16) float samples[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    for (auto [rows, perRow] : {std::pair{0, 4}, std::pair{3, 0}, std::pair{-1, 2}}) {
        SoundLoopsMeterContext r = Meter(samples, 1, rows, perRow, 32);
        // A stale peak shows that the kernel clears its results even when there is no row to read,
        // a negative count included.
        r.mPeak[0] = 5;
        SoundLoopsMeasureFloat(&r);
        EXPECT_EQ(r.mPeak[0], 0.0f);
        EXPECT_EQ(r.mEnd, samples);
    }
}

}  // namespace
