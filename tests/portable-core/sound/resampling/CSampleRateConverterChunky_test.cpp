/*
 * Checks a rate converter that filters its source in whole chunks and serves reads by copying from
 * them. The tests wrap a generated source through MakeChunky, and those that look at samples fetch
 * them as floats with ReadFloat. Expected values come from the ratio L / M, from the exact
 * converter, or from an earlier read of the same stream. Refused constructions show as thrown
 * ints, refused changes as false.
 */
#include <gtest/gtest.h>

#include "portable-core/imageconversion/ResamplingWindows.h"
#include "portable-core/sound/resampling/CSampleRateConverterChunky.h"
#include "portable-core/sound/resampling/CSampleRateConverterExact.h"
#include "tests/portable-core/sockets/SoundFixtures.h"

namespace {

using namespace sound_fixtures;

using Chunky = CSampleRateConverterChunky;

// L is the phase count, M the step and N the tap count, so L / M is output rate over source rate:
// 2 and 3 turn 48000 into 32000.
CResamplingFilterSpec Spec(int L, int M, int N) { return {&BlackmanWindow, L, M, N}; }

CCountedPtr<Chunky> MakeChunky(const CCountedPtr<CGeneratedSoundSource>& source, const CResamplingFilterSpec& spec,
                               int bufferBytes = 0x400000)
{
    return CCountedPtr<Chunky>(new Chunky(CCountedPtr<CSoundPullSocket>(source.get()), spec, bufferBytes, false));
}

TEST(ChunkyConverter, ChunkSizes)
{
    struct Case {
        int L, M, N;
        Int64 length;
        int bufferBytes;
        int chunkFrames, chunkOutputFrames, chunks;
    };
    // Chunks hold a multiple of L · M source frames, so they give whole output frames: 126 is the
    // first multiple of 6 above 120 taps, and 126 · 2 / 3 = 84. The count is the buffer over a
    // chunk's source bytes, 0x400000 / (126 · 8) = 4161, but 16 bytes still give 3 chunks, and a
    // source of 100 frames, shorter than one chunk, gets 1.
    for (const Case k : {Case{160, 147, 120, 1000000, 0x400000, 23520, 25600, 22},
                         Case{2, 3, 120, 1000000, 0x400000, 126, 84, 4161},
                         Case{2, 3, 120, 1000000, 16, 126, 84, 3}, Case{2, 3, 120, 100, 0x400000, 126, 84, 1}}) {
        auto chunky = MakeChunky(MakeSource(6, 2, 48000, k.length, Constant(0.1)), Spec(k.L, k.M, k.N), k.bufferBytes);
        EXPECT_EQ(chunky->GetChunkFrames(), k.chunkFrames);
        EXPECT_EQ(chunky->GetChunkOutputFrames(), k.chunkOutputFrames);
        EXPECT_EQ(chunky->GetChunkCount(), k.chunks);
        EXPECT_EQ(chunky->GetFrameCount(), k.length * k.L / k.M);
    }
}

// The chunky output is the exact output N / 2 + 1 source frames later.
TEST(ChunkyConverter, EqualsTheExactConverterDelayed)
{
    struct Case {
        int type, channels, L, M, N;
    };
    for (const Case k : {Case{6, 2, 2, 3, 120}, Case{2, 1, 160, 147, 48}, Case{6, 1, 147, 160, 120}}) {
        auto source = MakeSource(k.type, k.channels, 48000, 60000, Sine(5000.0, 48000, 0.5));
        const auto spec = Spec(k.L, k.M, k.N);
        // In the first case 65536 bytes hold 65 chunks of 126 frames, 8190 of the source's 60000,
        // so one filling of the buffer cannot serve the whole read.
        auto chunky = MakeChunky(source, spec, 1 << 16);
        // The offset puts output frame 0 at source frame -61 for 120 taps and -25 for 48, which
        // matches the chunky delay.
        CCountedPtr<CSampleRateConverterExact> exact(new CSampleRateConverterExact(
            CCountedPtr<CSoundPullSocket>(source.get()), spec, true, 1 << 16, 0, -(k.N / 2 + 1)));
        const Int64 total = chunky->GetFrameCount();
        const ReadResult a = ReadFloat(*chunky, 0, total, k.channels);
        const ReadResult b = ReadFloat(*exact, 0, total, k.channels);
        ASSERT_EQ(a.frames, total);
        ASSERT_EQ(b.frames, total);
        for (Int64 i = 0; i < total * k.channels; ++i)
            ASSERT_NEAR(a.samples[i], b.samples[i], 1e-6) << i;
    }
}

TEST(ChunkyConverter, PartReadsCopyTheirSliceOfAChunk)
{
    auto source = MakeSource(6, 1, 48000, 5000, Sine(700.0, 48000, 0.5));
    auto chunky = MakeChunky(source, Spec(2, 3, 120));
    const ReadResult all = ReadFloat(*chunky, 0, 300, 1);
    // Chunk 1 holds output frames 84 to 167, so this read starts 16 frames into it.
    const ReadResult part = ReadFloat(*chunky, 100, 10, 1);
    ASSERT_EQ(part.frames, 10);
    for (Int64 i = 0; i < 10; ++i)
        EXPECT_EQ(part.samples[i], all.samples[100 + i]);
    // Frames 80 to 279 take the last 4 frames of chunk 0, chunks 1 and 2 whole, and the first 28
    // of chunk 3.
    const ReadResult across = ReadFloat(*chunky, 80, 200, 1);
    for (Int64 i = 0; i < 200; ++i)
        ASSERT_EQ(across.samples[i], all.samples[80 + i]);

    // Before the start (chunks -2 and -1, then part of chunk 0): zeros, then
    // the frames from position 0 on.
    auto fresh = MakeChunky(source, Spec(2, 3, 120));
    // Frame -100 lies in chunk -2, which spans -168 to -85. Truncating division would give -1, so
    // the chunk index has to round down.
    const ReadResult before = ReadFloat(*fresh, -100, 200, 1);
    ASSERT_EQ(before.frames, 200);
    for (Int64 i = 0; i < 100; ++i)
        ASSERT_EQ(before.samples[i], 0.0f) << i;
    for (Int64 i = 0; i < 100; ++i)
        ASSERT_EQ(before.samples[100 + i], all.samples[i]) << i;
}

TEST(ChunkyConverter, MovesSidebandsToOutputPositions)
{
    auto source = MakeSource(6, 1, 48000, 5000, Constant(0.25));
    source->AddTag(3, 1);
    source->AddTag(300, 2);
    auto chunky = MakeChunky(source, Spec(2, 3, 120));
    const ReadResult r = ReadFloat(*chunky, 0, 1000, 1);
    std::vector<std::pair<Int64, int32_t>> seen;
    for (int i = 0; i < r.entries.GetCount(); ++i)
        seen.emplace_back(r.entries.GetItem(i).mPosition, r.entries.GetItem(i).mBand);
    // Positions scale by L / M alone: 3 · 2 / 3 = 2 and 300 · 2 / 3 = 200. The filter's delay is
    // not added to them.
    EXPECT_EQ(seen, (std::vector<std::pair<Int64, int32_t>>{{2, 1}, {200, 2}}));
}

TEST(ChunkyConverter, ClampsOvershoot)
{
    // At full scale the filter's ringing around each flip would go past 1.0.
    auto square = MakeSource(6, 1, 48000, 4000, [](Int64 f, int) { return (f / 50) % 2 ? 1.0 : -1.0; });
    auto chunky = MakeChunky(square, Spec(2, 3, 120));
    const ReadResult r = ReadFloat(*chunky, 0, 2600, 1);
    float peak = 0;
    int atLimit = 0;
    for (float v : r.samples) {
        peak = std::max(peak, std::abs(v));
        atLimit += std::abs(v) == 1.0f;
    }
    EXPECT_EQ(peak, 1.0f);
    // Many samples exactly at the limit show clamping; scaling the signal down would leave only
    // isolated peaks there.
    EXPECT_GT(atLimit, 10);
}

// A read at any position is served, the undefined one included (it lies far
// before the stream's start): before the start the chunks are silent.
TEST(ChunkyConverter, ReadsBeforeTheStartAreSilent)
{
    auto chunky = MakeChunky(MakeSource(6, 1, 48000, 1000, Constant(0.5)), Spec(2, 3, 120));
    // The exact converter refuses both of these positions; this one delivers all 100 frames with
    // result 0.
    for (Int64 position : {kSequential, Int64(-500)}) {
        const ReadResult r = ReadFloat(*chunky, position, 100, 1);
        ASSERT_EQ(r.frames, 100) << position;
        EXPECT_EQ(r.result, 0) << position;
        for (float sample : r.samples)
            ASSERT_EQ(sample, 0.0f) << position;
    }
}

// What every chunk count and position would divide by zero with: a length so
// negative that a chunk holds no frames, and frames of no bytes.
TEST(ChunkyConverter, RefusesChunksItCannotCount)
{
    // A length of -6 still gives chunks of 6 frames, as NoTapsGiveSilence shows, so -7 lies just
    // past the limit.
    EXPECT_THROW(MakeChunky(MakeSource(6, 2, 48000, 1000, Constant(0.5)), Spec(2, 3, -7)), int);
    EXPECT_THROW(MakeChunky(MakeSource(6, 0, 48000, 1000, Constant(0.5)), Spec(2, 3, 0)), int);
}

// A filter of no taps (or of a negative length, whose windows are empty too)
// gives silent chunks of the ratio's size.
TEST(ChunkyConverter, NoTapsGiveSilence)
{
    auto source = MakeSource(6, 2, 48000, 1000, Constant(0.5));
    for (int N : {0, -6}) {
        auto chunky = MakeChunky(source, Spec(2, 3, N));
        EXPECT_EQ(chunky->GetChunkFrames(), 6) << N;
        ASSERT_EQ(chunky->GetFrameCount(), 666) << N;
        const ReadResult r = ReadFloat(*chunky, 0, 666, 2);
        ASSERT_EQ(r.frames, 666) << N;
        for (float sample : r.samples)
            ASSERT_EQ(sample, 0.0f) << N;
    }
}

TEST(ChunkyConverter, EndsAtTheSourceEndAndCannotBeReconfigured)
{
    auto source = MakeSource(6, 1, 48000, 1000, Constant(0.5));
    auto chunky = MakeChunky(source, Spec(2, 3, 120));
    const ReadResult r = ReadFloat(*chunky, 600, 200, 1);
    // The stream has 1000 · 2 / 3 = 666 frames, so 66 remain from 600 on. The short read reports
    // its end code together with those frames.
    EXPECT_EQ(r.frames, 66);
    EXPECT_EQ(r.result, static_cast<int32_t>(0x8C000002));
    EXPECT_FALSE(chunky->SetOutputRate(44100, kSequential));
    EXPECT_FALSE(chunky->SetUpstream(CCountedPtr<CSoundPullSocket>(source.get())));
    EXPECT_EQ(chunky->GetSourceOffset(), kSequential);
}

}  // namespace
