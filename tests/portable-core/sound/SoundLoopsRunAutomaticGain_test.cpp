// The gain runner: how it cuts a buffer into head, aligned body and tail and
// which kernels it gives each piece, checked against the same pieces run
// entry by entry.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/sound/SoundLoopsRunners.h"
#include "tests/portable-core/sound/SoundLoopsGainTestSupport.h"

namespace {

using namespace sound_test;

constexpr uint32_t kSSE2Only = NoxCpuSSE2 | NoxCpu64Bit;
constexpr uint32_t kAVX2 = NoxCpuSSE2 | NoxCpu64Bit | NoxCpuAVX | NoxCpuAVX2;

struct Piece {
    int entry;
    int frames;       // frames the entry is expected to report
    int offered = 0;  // frames it is given: a head's length, or 0 for all that remain
};

// A 64-byte aligned arena holding the buffers at chosen byte offsets.
struct Arena {
    // The destination uses the first 4096 bytes and the source the rest, so an offset plus its
    // buffer must fit in one half. 4096 is a multiple of 64, so equal offsets also mean equal
    // alignment.
    alignas(64) uint8_t bytes[8192];
};

class SoundLoopsRunAutomaticGainTest : public testing::Test {
protected:
    // Runs the runner on one copy and the expected pieces, entry by entry, on
    // another; both must end with the same samples and gains.
    void ExpectPieces(uint32_t features, SoundLoopsContext base, size_t offset, size_t sourceOffset, bool mix,
                      const std::vector<Piece>& pieces, const std::string& name)
    {
        const int width = base.mSampleType == kSoundLoopsSampleFloat ? 4 : 2;
        const size_t bytes = static_cast<size_t>(base.mFrameCount) * base.mChannelCount * width;
        const size_t frameBytes = static_cast<size_t>(base.mChannelCount) * width;
        std::vector<uint8_t> pattern(bytes), sourcePattern(bytes);
        for (size_t i = 0; i < bytes / width; ++i) {
            if (width == 4) {
                const float v = 0.1f + 0.001f * static_cast<float>(i % 50);
                std::memcpy(&pattern[i * 4], &v, 4);
                std::memcpy(&sourcePattern[i * 4], &v, 4);
            } else {
                const int16_t v = static_cast<int16_t>(1000 + 37 * i);
                std::memcpy(&pattern[i * 2], &v, 2);
                std::memcpy(&sourcePattern[i * 2], &v, 2);
            }
        }
        auto run = std::make_unique<Arena>();
        auto step = std::make_unique<Arena>();
        std::memcpy(run->bytes + offset, pattern.data(), bytes);
        std::memcpy(step->bytes + offset, pattern.data(), bytes);
        std::memcpy(run->bytes + 4096 + sourceOffset, sourcePattern.data(), bytes);
        std::memcpy(step->bytes + 4096 + sourceOffset, sourcePattern.data(), bytes);

        // The override stays in force to the end of the function, so the runner and the piecewise
        // calls pick kernels for the same processor level.
        CNoxCpuFeatureOverride level(features);
        SoundLoopsContext r = base;
        r.mDestination = run->bytes + offset;
        r.mSource = mix ? run->bytes + 4096 + sourceOffset : nullptr;
        SoundLoopsRunAutomaticGain(&r);
        // The runner reports frames, unlike the kernels, whose sample count is divided by the
        // channels below. It must also hand back the frame count and destination it was given,
        // although it moves through the buffer piece by piece.
        EXPECT_EQ(r.mProcessed, base.mFrameCount) << name;
        EXPECT_EQ(r.mFrameCount, base.mFrameCount) << name;
        EXPECT_EQ(r.mDestination, run->bytes + offset) << name;

        // One record serves all pieces, so each kernel picks up the gains where the previous one
        // left them, just as in the runner.
        SoundLoopsContext s = base;
        size_t at = 0;
        int remaining = base.mFrameCount;
        for (const Piece& p : pieces) {
            CallEntry(p.entry, s, step->bytes + offset + at, p.offered > 0 ? p.offered : remaining,
                      mix ? step->bytes + 4096 + sourceOffset + at : nullptr);
            EXPECT_EQ(s.mProcessed / base.mChannelCount, p.frames) << name << " entry " << p.entry;
            // The position advances by the frames reported, so a piece of 0 frames leaves the next
            // entry at the same place with the same remainder.
            at += static_cast<size_t>(p.frames) * frameBytes;
            remaining -= p.frames;
        }
        EXPECT_EQ(remaining, 0) << name;
        // The comparison is bit for bit: frames given to a different kernel could round
        // differently and be noticed even where the values are nearly equal.
        EXPECT_EQ(0, std::memcmp(run->bytes + offset, step->bytes + offset, bytes)) << name;
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(r.mGain[k], s.mGain[k]) << name << " slot " << k;
    }
};

TEST_F(SoundLoopsRunAutomaticGainTest, CutsHeadBodyAndTail)
{
    const int v = 0;  // plain float or 16-bit in place, factor ramp (+2 for 16-bit)
    SoundLoopsContext mono = GainRecord(1, 0.1, 0.999);
    mono.mFrameCount = 45;
    // From an aligned start, 45 mono frames split into 40 in blocks of 8, 4 in one block of 4, and
    // 1 for the general kernel.
    ExpectPieces(kSSE2Only, mono, 0, 0, false,
                 {{Vector8Entry(v), 40}, {Vector4Entry(v), 4}, {GeneralEntry(1, v), 1}}, "aligned mono");
    // Eight bytes past a 16-byte boundary leave 8 bytes, or 2 floats, up to the next one. Of the
    // remaining 43 frames 40 go to the 8-sample form; the last 3 are too few for the 4-sample form
    // and fall to the general kernel.
    ExpectPieces(kSSE2Only, mono, 8, 0, false,
                 {{GeneralEntry(1, v), 2, 2}, {Vector8Entry(v), 40}, {Vector4Entry(v), 0}, {GeneralEntry(1, v), 3}},
                 "mono 8 bytes off");
    ExpectPieces(0, mono, 0, 0, false, {{GeneralEntry(1, v), 45}}, "no vector level");

    SoundLoopsContext stereo16 = GainRecord(2, 1.0, 1.0, kSoundLoopsSampleInt16);
    stereo16.mFrameCount = 100;
    // The boundary is 14 bytes away but a frame takes 4, so no whole number of frames reaches it
    // and the general kernel does the whole buffer.
    ExpectPieces(kSSE2Only, stereo16, 2, 0, false, {{GeneralEntry(2, 2), 100}}, "head not whole frames");

    SoundLoopsContext mix = GainRecord(1, 0.5, 1.0);
    mix.mFrameCount = 40;
    // Offsets 4 and 8 can never be aligned by the same head, so the general kernel takes all 40
    // frames. When both are 4, a head of 3 floats aligns them together and leaves 37 frames: 32, 4
    // and 1.
    ExpectPieces(kSSE2Only, mix, 4, 8, true, {{GeneralEntry(1, 6), 40}}, "source and destination differ");
    ExpectPieces(kSSE2Only, mix, 4, 4, true,
                 {{GeneralEntry(1, 6), 3, 3}, {Vector8Entry(6), 32}, {Vector4Entry(6), 4}, {GeneralEntry(1, 6), 1}},
                 "source and destination alike");

    SoundLoopsContext short10 = GainRecord(1, 0.5, 1.0);
    short10.mFrameCount = 10;
    // Ten floats are 40 bytes, less than the three 16-byte units, or 48 bytes, needed before
    // cutting.
    ExpectPieces(kSSE2Only, short10, 4, 0, false, {{GeneralEntry(1, v), 10}}, "below three units");

    for (int n : {3, 5, 6, 7}) {
        SoundLoopsContext odd = GainRecord(n, 0.5, 0.99);
        odd.mFrameCount = 33;
        ExpectPieces(kAVX2, odd, 0, 0, false, {{GeneralEntry(n, v), 33}}, "channels " + std::to_string(n));
    }
    SoundLoopsContext eight = GainRecord(8, 0.5, 0.99);
    eight.mFrameCount = 9;
    // Eight channels are still offered to both vector forms, which report 0, so all frames reach
    // the general kernel.
    ExpectPieces(kSSE2Only, eight, 0, 0, false,
                 {{Vector8Entry(v), 0}, {Vector4Entry(v), 0}, {GeneralEntry(8, v), 9}}, "eight channels");
}

TEST_F(SoundLoopsRunAutomaticGainTest, AnAVX2ProcessorEndsAsAnSSE2One)
{
    SoundLoopsContext quad = GainRecord(4, 0.7, 1.001);
    quad.mFrameCount = 61;
    // Entries 0 and 24 are the wide forms; since they report 0, the same list fits both processor
    // levels. The 61 frames hold 244 samples: 30 blocks of 8 cover 60 frames, and the last frame
    // goes to the general kernel because the 4-sample form does not serve four channels.
    const std::vector<Piece> aligned = {{0, 0}, {24, 0}, {Vector8Entry(0), 60}, {Vector4Entry(0), 0},
                                        {GeneralEntry(4, 0), 1}};
    ExpectPieces(kSSE2Only, quad, 0, 0, false, aligned, "SSE2 aligned");
    // The 8-sample kernels have an AVX2 form: only a processor with it may
    // claim it.
    if ((NoxGetCpuFeatureFlags() & NoxCpuAVX2) == 0)
        GTEST_SKIP() << "no AVX2 on this processor";
    ExpectPieces(kAVX2, quad, 0, 0, false, aligned, "AVX2 aligned");
    // 16 bytes past a 32-byte boundary: a one-frame head at the 32-byte cut,
    // itself done by the 16-byte forms.
    ExpectPieces(kAVX2, quad, 16, 0, false,
                 {{Vector8Entry(0), 0, 1}, {Vector4Entry(0), 0, 1}, {GeneralEntry(4, 0), 1, 1}, {Vector8Entry(0), 60}},
                 "AVX2 16 off");
}

TEST_F(SoundLoopsRunAutomaticGainTest, ChannelCountsOutsideOneToEightDoNothing)
{
    for (int n : {0, -1, 9, 12}) {
        std::vector<float> samples(64, 1.0f);
        SoundLoopsContext r = GainRecord(n, 0.5, 0.5);
        r.mFrameCount = 4;
        r.mDestination = samples.data();
        // The starting count of 3 shows that the runner clears it even when it refuses the channel
        // count.
        r.mProcessed = 3;
        SoundLoopsRunAutomaticGain(&r);
        EXPECT_EQ(r.mProcessed, 0) << n;
        EXPECT_EQ(samples, std::vector<float>(64, 1.0f)) << n;
        EXPECT_EQ(r.mGain[0], 0.5) << n;
    }
}

TEST_F(SoundLoopsRunAutomaticGainTest, AlignedPieceRefusesWhatItCannotCut)
{
    alignas(16) float samples[64] = {};
    SoundLoopsContext r = GainRecord(1, 1.0, 1.0);
    r.mDestination = samples + 2;
    r.mFrameCount = 45;
    r.mProcessed = 11;
    // The destination starts 8 bytes past a 16-byte boundary, so the answer is a head of 2 mono
    // frames still to be done. The call only reports it: frame count and progress stay as they
    // were.
    EXPECT_EQ(SoundLoopsRunAlignedPiece(&r, 4), 2);
    EXPECT_EQ(r.mFrameCount, 45);
    EXPECT_EQ(r.mProcessed, 11);
    r.mFrameCount = 11;  // 44 bytes, under three 16-byte units
    EXPECT_EQ(SoundLoopsRunAlignedPiece(&r, 4), 0);
    r.mFrameCount = 45;
    // The source is now 4 bytes past a boundary and the destination 8, so no common head exists
    // and the answer is 0.
    r.mSource = samples + 1;
    EXPECT_EQ(SoundLoopsRunAlignedPiece(&r, 4), 0);
}

// Starting 8 bytes off, the runner does one stereo frame as a head and the other 48 in 12 blocks
// of 8. Its result may differ slightly from a single general call, because the vector forms ramp
// the samples in single precision; the gains stay in double and are held to a much tighter
// tolerance.
TEST(SoundLoopsRunAutomaticGain, SplitBufferKeepsTheRampOfOneGeneralCall)
{
    alignas(16) float split[2 * 50], whole[2 * 50];
    for (int i = 0; i < 100; ++i)
        split[i] = whole[i] = 0.25f;
    SoundLoopsContext a = GainRecord(2, 1.0, 0.99), b = a;
    a.mStep[1] = 1.01;
    b.mStep[1] = 1.01;
    a.mFrameCount = 49;
    a.mDestination = split + 2;
    {
        // The inner scope ends the override before the general kernel runs on the other buffer.
        CNoxCpuFeatureOverride level(kSSE2Only);
        SoundLoopsRunAutomaticGain(&a);
    }
    CallEntry(GeneralEntry(2, 0), b, whole + 2, 49);
    EXPECT_NEAR(a.mGain[0], b.mGain[0], 1e-12);
    EXPECT_NEAR(a.mGain[1], b.mGain[1], 1e-12);
    for (int i = 2; i < 100; ++i)
        EXPECT_NEAR(split[i], whole[i], 1e-6) << i;
}

}  // namespace
