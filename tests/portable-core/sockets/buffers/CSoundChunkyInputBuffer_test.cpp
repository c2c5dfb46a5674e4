#include <gtest/gtest.h>

#include <vector>

#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/buffers/CSoundChunkyInputBuffer.h"
#include "tests/portable-core/sockets/SocketFixtures.h"

using namespace socket_fixtures;

namespace {

using CSource = TTestSource<CSoundPullSocket>;
constexpr Int64 kChunk = 4;

// Mono 32-bit frames: frame i of the source holds i.
CCountedPtr<CSource> Source(Int64 length, bool known = true)
{
    return CCountedPtr<CSource>(new CSource(length, known, CSoundTraits(5, 1, 44100)));
}

// Frames [from, to) around a chunk view, as the stream has them (0 outside it).
void ExpectFrames(const CFramePointer& view, Int64 chunk, Int64 from, Int64 to, Int64 length)
{
    ASSERT_NE(view.mData, nullptr);
    const auto* frames = static_cast<const int32_t*>(view.mData);
    for (Int64 k = from; k < to; ++k) {
        const Int64 position = chunk * kChunk + k;
        const int32_t expected = position >= 0 && position < length ? static_cast<int32_t>(position) : 0;
        ASSERT_EQ(frames[k], expected) << "chunk " << chunk << " frame " << k;
    }
}

CFramePointer Chunk(CSoundChunkyInputBuffer& buffer, int index)
{
    CSocketReadRequest request(kSequential, 0, CFramePointer());
    return buffer.ReadChunks(request, index);
}

}  // namespace

TEST(CSoundChunkyInputBuffer, ChunksBeforeAndPastTheStreamAreSilent)
{
    auto source = Source(40);
    CSoundChunkyInputBuffer buffer(CCountedPtr<CSoundPullSocket>(source.get()), 3, kChunk, true);
    EXPECT_EQ(buffer.GetChunkCount(), 10);
    for (int index : {-1, -2, -5})
        ExpectFrames(Chunk(buffer, index), -1, 0, kChunk, 0);
    for (int index : {10, 11, 20})
        ExpectFrames(Chunk(buffer, index), -1, 0, kChunk, 0);
    ExpectFrames(Chunk(buffer, 9), 9, 0, kChunk, 40);
}

TEST(CSoundChunkyInputBuffer, NeighboursStayContiguous)
{
    for (Int64 length : {Int64(40), Int64(38)}) {
        auto source = Source(length);
        CSoundChunkyInputBuffer buffer(CCountedPtr<CSoundPullSocket>(source.get()), 3, kChunk, false);
        // Forwards, then backwards, then jumps: chunks i - 1 to i + 1 lie around chunk i,
        // and frames past the end (after a window move cut at the end) read as zero.
        for (int index : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 5, 2, 0, 9, 1, 7})
            ExpectFrames(Chunk(buffer, index), index, -kChunk, 2 * kChunk, length);
    }
}

TEST(CSoundChunkyInputBuffer, AShortStreamNeverMovesTheWindow)
{
    auto source = Source(6);
    CSoundChunkyInputBuffer buffer(CCountedPtr<CSoundPullSocket>(source.get()), 3, kChunk, false);
    for (int index : {0, 1, 2, 5})
        ExpectFrames(Chunk(buffer, index), std::min(index, 1), 0, kChunk, index < 2 ? 6 : 0);
    EXPECT_EQ(buffer.GetWindowFirstChunk(), 0);
    EXPECT_EQ(source->mCalls.size(), 1u);
}

// A window shrunk to one chunk, as for a stream shorter than a chunk, still
// hands out the chunk asked for.
TEST(CSoundChunkyInputBuffer, AOneChunkWindowHoldsTheChunkAskedFor)
{
    for (Int64 length : {Int64(3), Int64(10)}) {
        auto source = Source(length);
        CSoundChunkyInputBuffer buffer(CCountedPtr<CSoundPullSocket>(source.get()), 1, kChunk, true);
        for (int index : {0, 2, 1, 0, 2, -1, 3})
            ExpectFrames(Chunk(buffer, index), index, 0, kChunk, length);
    }
}

TEST(CSoundChunkyInputBuffer, ReadsAsAPullSocket)
{
    auto source = Source(30, false);
    source->AddTag(5, 1);
    source->AddTag(13, 2);
    CSoundChunkyInputBuffer buffer(CCountedPtr<CSoundPullSocket>(source.get()), 3, kChunk, true);
    std::vector<int32_t> out(16, -1);
    CSidebandList entries;
    CSocketReadRequest first(kSequential, 16, FramesAt(out.data()), 0, kLXTimeStampUnlimited, &entries);
    EXPECT_EQ(buffer.Read(first), 16);
    for (int k = 0; k < 16; ++k)
        ASSERT_EQ(out[k], k);
    ASSERT_EQ(entries.GetCount(), 2);
    EXPECT_EQ(entries.GetItem(0).mPosition, 5);
    EXPECT_EQ(entries.GetItem(1).mPosition, 13);

    // An explicit position is honoured.
    CSocketReadRequest back(3, 5, FramesAt(out.data()), 0, kLXTimeStampUnlimited, &entries);
    EXPECT_EQ(buffer.Read(back), 5);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[4], 7);
    ASSERT_EQ(entries.GetCount(), 1);

    // The end of an unbounded stream is found by a short read.
    CSocketReadRequest end(24, 16, FramesAt(out.data()));
    EXPECT_EQ(buffer.Read(end), 6);
    EXPECT_EQ(end.mResult, kSocketEndOfStream);
    EXPECT_EQ(buffer.GetFrameCount(), 30);
    EXPECT_EQ(buffer.GetChunkCount(), 0x7FFF0000);
    CSocketReadRequest after(kSequential, 4, FramesAt(out.data()));
    EXPECT_EQ(buffer.Read(after), 0);
    EXPECT_EQ(after.mResult, kSocketEndOfStream);
}

TEST(CSoundChunkyInputBuffer, RefusesBadSizesAndFailedFills)
{
    auto source = Source(40);
    const CCountedPtr<CSoundPullSocket> upstream(source.get());
    EXPECT_THROW(CSoundChunkyInputBuffer(upstream, 0, kChunk, false), int);
    EXPECT_THROW(CSoundChunkyInputBuffer(upstream, 3, 0, false), int);
    EXPECT_THROW(CSoundChunkyInputBuffer(CCountedPtr<CSoundPullSocket>(), 3, kChunk, false), int);

    source->mScript.push_back({-1, kSocketIOError, false});
    try {
        CSoundChunkyInputBuffer failing(upstream, 3, kChunk, true);
        FAIL() << "a failed first fill was not thrown";
    } catch (int code) {
        EXPECT_EQ(code, kSocketIOError);
    }
    source->mScript.push_back({-1, kSocketIOError, false});
    CSoundChunkyInputBuffer later(upstream, 3, kChunk, false);
    CSocketReadRequest request(kSequential, 0, CFramePointer());
    EXPECT_EQ(later.ReadChunks(request, 0).mData, nullptr);
    EXPECT_EQ(request.mResult, kSocketIOError);
}

// A reader's buffer without frames, or with frames of another size, would
// have frames copied into the wrong memory: the read is refused.
TEST(CSoundChunkyInputBuffer, BuffersOfNoFramesOrAnotherSizeAreRefused)
{
    auto source = Source(40);
    CSoundChunkyInputBuffer buffer(CCountedPtr<CSoundPullSocket>(source.get()), 3, kChunk, true);
    CDataTraits wide = Int32Traits();
    wide.mFrameSize = 8;
    std::vector<int64_t> frames(16);
    for (const CFramePointer& bad : {FramesAt(nullptr), FramesAt(frames.data(), wide)}) {
        CSocketReadRequest read(0, 16, bad);
        EXPECT_EQ(buffer.Read(read), 0);
        EXPECT_EQ(read.mResult, kSocketParameterError);
    }
}
