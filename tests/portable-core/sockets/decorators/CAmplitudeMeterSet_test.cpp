/*
 * Checks the per-channel peak, sum of squares and clip statistics that the meter gathers from
 * blocks of frames. Hand-computed cases come first: accepted group lengths, simple values, full
 * scale and buffers that cannot be read. The final test then compares the meter with a plain
 * double-precision reference over many formats, channel counts, lengths and alignments, repeated
 * with processor features switched off so that the different code paths must agree.
 */
#include "portable-core/sockets/decorators/CAmplitudeMeterSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sound/CFrameOps.h"

namespace {

// Marks the memory as plain sample data through mOpsInterchangeable; without that mark the meter
// leaves a buffer unmeasured.
CFramePointer Frames(void* data, int frameSize)
{
    CFramePointer frames;
    frames.mFrameSize = frameSize;
    frames.mOpsInterchangeable = 1;
    frames.mOps = CFrameOps::GetDefault();
    frames.mData = data;
    return frames;
}

TEST(CAmplitudeMeterSet, GroupLengthsMustGiveWholeVectorSteps)
{
    struct Case {
        int format;
        int channels;
        int framesPerGroup;
        bool accepted;
    };
    // Accepted groups hold a multiple of 8 samples: 3 channels * 8 frames = 24 and 10 * 4 = 40
    // pass, while 1 * 4 and 2 * 6 = 12 do not. The rows with formats 5 and 7 fail on the format
    // alone, and zero or negative sizes are refused as well.
    const Case cases[] = {
        {6, 1, 8, true},   {6, 1, 4, false}, {6, 2, 6, false}, {6, 2, 4, true},  {6, 3, 8, true},
        {6, 3, 4, false},  {6, 8, 1, true},  {6, 6, 4, true},  {6, 10, 4, true}, {2, 4, 2, true},
        {14, 2, 4, true},  {5, 2, 4, false}, {7, 2, 4, false}, {6, 0, 8, false}, {6, 1, 0, false},
        {6, 2, -4, false},
    };
    for (const Case& c : cases) {
        bool accepted = true;
        try {
            CAmplitudeMeterSet meter(CSoundTraits(c.format, c.channels, 48000), c.framesPerGroup);
        } catch (int code) {
            accepted = false;
            EXPECT_EQ(code, kSocketParameterError);
        }
        EXPECT_EQ(accepted, c.accepted) << c.format << " " << c.channels << " " << c.framesPerGroup;
    }
}

TEST(CAmplitudeMeterSet, MeasuresPeakSquaresAndClips)
{
    CAmplitudeMeterSet meter(CSoundTraits(6, 1, 48000), 8);
    std::vector<float> samples = {-0.5f, 0.25f};
    Int64 count = 2;
    meter.Measure(Frames(samples.data(), 4), count);
    // The count is passed by reference and reduced by the frames measured, so 0 means that all
    // were consumed.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(meter.GetRecord(0).mPeak, 0.5f);
    // 0.25 + 0.0625 is exact in binary, so no tolerance is needed.
    EXPECT_EQ(meter.GetRecord(0).mSumOfSquares, 0.3125);
    EXPECT_EQ(meter.GetRecord(0).mSamples, 2);
    EXPECT_EQ(meter.GetRecord(0).mClipped, 0);
    EXPECT_NEAR(meter.GetRms(0), std::sqrt(0.3125 / 2), 1e-12);

    meter.Clear();
    EXPECT_EQ(meter.GetRecord(0).mSamples, 0);
    // With no samples the mean would be 0 / 0; the meter answers 0 instead.
    EXPECT_EQ(meter.GetRms(0), 0.0);
}

TEST(CAmplitudeMeterSet, FullScaleNegativeSixteenBitClipsOnEveryPath)
{
    // One sample alone (sample by sample), and inside a whole group (kernel).
    for (int frames : {1, 8}) {
        CAmplitudeMeterSet meter(CSoundTraits(2, 1, 48000), 8);
        std::vector<int16_t> samples(static_cast<size_t>(frames), 100);
        // -32768 scales to exactly -1.0, which already counts as clipped. Its magnitude does not
        // fit int16_t, so code that negates in 16 bits would get the peak wrong.
        samples[0] = -32768;
        Int64 count = frames;
        meter.Measure(Frames(samples.data(), 2), count);
        EXPECT_EQ(meter.GetRecord(0).mClipped, 1) << frames;
        EXPECT_EQ(meter.GetRecord(0).mLargestGroupClipCount, 1) << frames;
        EXPECT_EQ(meter.GetRecord(0).mPeak, 1.0f) << frames;
    }
}

TEST(CAmplitudeMeterSet, BuffersWithoutPlainDataAreNotMeasured)
{
    CAmplitudeMeterSet meter(CSoundTraits(6, 2, 48000), 4);
    Int64 count = 10;
    meter.Measure(Frames(nullptr, 8), count);
    // The untouched count tells the caller that nothing was measured.
    EXPECT_EQ(count, 10);
    std::vector<float> samples(20, 0.5f);
    CFramePointer opaque = Frames(samples.data(), 8);
    // The data pointer is valid this time, but the samples may not be read as plain memory.
    opaque.mOpsInterchangeable = 0;
    meter.Measure(opaque, count);
    EXPECT_EQ(meter.GetRecord(0).mSamples, 0);
    EXPECT_EQ(meter.GetRecord(1).mPeak, 0.0f);
}

// The statistics of the records, computed sample by sample in double.
struct Reference {
    double sum = 0.0;
    double peak = 0.0;
    int samples = 0;
    int clipped = 0;
    int largestGroup = 0;
};

std::vector<Reference> Measured(const std::vector<double>& values, int channels, int framesPerGroup)
{
    std::vector<Reference> out(static_cast<size_t>(channels));
    std::vector<int> running(static_cast<size_t>(channels), 0);
    const size_t frames = values.size() / channels;
    for (size_t f = 0; f < frames; ++f) {
        // Clip counts per group start again at each group boundary, counted from the start of the
        // block.
        if (f % framesPerGroup == 0)
            std::fill(running.begin(), running.end(), 0);
        for (int c = 0; c < channels; ++c) {
            const double x = values[f * channels + c];
            Reference& r = out[c];
            const bool clipped = std::fabs(x) >= 1.0;
            running[c] += clipped;
            r.sum += x * x;
            r.peak = std::max(r.peak, std::fabs(x));
            r.samples += 1;
            r.clipped += clipped;
            // Updated with every sample, so a last group cut short by the end of the block counts
            // too: with groups of 8, frames 8 and 9 of a ten-frame block form one.
            r.largestGroup = std::max(r.largestGroup, running[c]);
        }
    }
    return out;
}

// Sample data of a format; also the values as the meter normalises them.
struct Block {
    std::vector<unsigned char> bytes;
    std::vector<double> values;
};

// The offset shifts the samples within their storage to vary the alignment. Levels reach 1.3 times
// full scale so that clipping occurs.
Block MakeBlock(int format, int channels, int frames, int offset, std::mt19937& random)
{
    Block block;
    const int width = format == 6 ? 4 : 2;
    block.bytes.assign(static_cast<size_t>(offset + frames * channels * width), 0);
    std::uniform_real_distribution<double> level(-1.3, 1.3);
    for (int i = 0; i < frames * channels; ++i) {
        unsigned char* p = block.bytes.data() + offset + i * width;
        if (format == 6) {
            const float x = static_cast<float>(level(random));
            // Copied bytewise because p need not be aligned for a float. The reference keeps the
            // rounded float, not the double drawn, so both sides work on the same value.
            std::memcpy(p, &x, 4);
            block.values.push_back(x);
        } else {
            // Clear of +full scale, where kernel and sample path differ by design.
            const auto s = static_cast<int16_t>(std::clamp(level(random) * 32768.0, -32768.0, 32766.0));
            uint16_t bits = static_cast<uint16_t>(s);
            // Format 14 holds its 16-bit samples with the bytes swapped; the reference value is
            // taken from s, before the swap.
            if (format == 14)
                bits = static_cast<uint16_t>((bits >> 8) | (bits << 8));
            std::memcpy(p, &bits, 2);
            block.values.push_back(s / 32768.0);
        }
    }
    return block;
}

TEST(CAmplitudeMeterSet, EqualsTheSampleBySampleReferenceWithAndWithoutVectorKernels)
{
    // The fixed seed gives the same samples on every run, so a mismatch can be reproduced.
    std::mt19937 random(92);
    const uint32_t detected = NoxCpuInfo.featureFlags;
    // Runs with all detected features, then without SSE2, then with none; features the processor
    // lacks are never switched on.
    for (uint32_t features : {detected, detected & ~static_cast<uint32_t>(NoxCpuSSE2), 0u}) {
        // The override lasts for one pass of the loop, and each meter is created and used while it
        // is in force.
        const CNoxCpuFeatureOverride override(features);
        for (int format : {6, 2, 14})
            for (int channels : {1, 2, 3, 4, 5, 6, 7, 8, 10})
                for (int frames : {0, 1, 7, 8, 9, 31, 33, 67, 1000, 1003})
                    for (int offset : {0, 2, 4}) {
                        // Picks a group length the constructor accepts: odd counts above one take
                        // 8 frames, 6 and 10 channels take 4, and the others fill 16 samples, such
                        // as 2 channels * 8 frames. The frame counts then fall below, on and just
                        // past group boundaries.
                        const int group = channels == 3 || channels == 5 || channels == 7 ? 8
                                          : channels == 6 || channels == 10        ? 4
                                                                                   : 16 / std::min(channels, 8);
                        CAmplitudeMeterSet meter(CSoundTraits(format, channels, 48000), group);
                        Block block = MakeBlock(format, channels, frames, offset, random);
                        // The block ends where its storage ends, so a read
                        // past it is caught under the address sanitizer.
                        void* data = block.bytes.data() + offset;
                        Int64 count = frames;
                        meter.Measure(Frames(data, channels * (format == 6 ? 4 : 2)), count);
                        const std::vector<Reference> expected = Measured(block.values, channels, group);
                        for (int c = 0; c < channels; ++c) {
                            const CAmplitudeMeterSet::Record& r = meter.GetRecord(c);
                            const Reference& e = expected[c];
                            const std::string where = "format " + std::to_string(format) + " channels " +
                                                      std::to_string(channels) + " frames " +
                                                      std::to_string(frames) + " channel " + std::to_string(c) +
                                                      " features " + std::to_string(features);
                            // Counts must match exactly. ASSERT ends the test at the first
                            // mismatch, which keeps one fault from being reported for many of the
                            // 2430 combinations.
                            ASSERT_EQ(r.mSamples, e.samples) << where;
                            ASSERT_EQ(r.mClipped, e.clipped) << where;
                            ASSERT_EQ(r.mLargestGroupClipCount, e.largestGroup) << where;
                            // The tolerance scales with the value, so an empty block must give a
                            // peak of exactly 0.
                            ASSERT_NEAR(r.mPeak, e.peak, 4e-5 * e.peak) << where;
                            ASSERT_NEAR(r.mSumOfSquares, e.sum, 5e-5 * e.sum + 1e-12) << where;
                        }
                    }
    }
}

}  // namespace
