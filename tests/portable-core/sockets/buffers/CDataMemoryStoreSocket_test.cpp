/*
 * Checks a store of int32 frames that grows in fixed-size chunks, writing through its push face
 * and reading back through its pull face. The two helpers wrap a vector in a request and pass it
 * to the matching face, so the tests deal only in positions, vectors and entries. Fixed cases
 * cover growth, transfers across a chunk edge and refused input; a seeded random run then compares
 * the store with a plain model that must be updated after each transfer.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/buffers/CDataMemoryStoreSocket.h"
#include "tests/portable-core/sockets/SocketFixtures.h"
#include "tests/portable-core/sockets/buffers/BufferModel.h"

using namespace socket_fixtures;
using namespace buffer_model;

namespace {

Int64 Write(CDataMemoryStoreSocket& store, Int64 position, std::vector<int32_t>& in, CSidebandList* list = nullptr)
{
    CSocketWriteRequest write(position, static_cast<Int64>(in.size()), FramesAt(in.data()), 0,
                              kLXTimeStampUnlimited, list);
    return static_cast<CDataPushSocket&>(store).Write(write);
}

// The vector's size sets how many frames are asked for.
Int64 Read(CDataMemoryStoreSocket& store, Int64 position, std::vector<int32_t>& out, CSidebandList* list = nullptr)
{
    CSocketReadRequest read(position, static_cast<Int64>(out.size()), FramesAt(out.data()), 0,
                            kLXTimeStampUnlimited, list);
    return static_cast<CDataPullSocket&>(store).Read(read);
}

std::vector<int32_t> Counting(Int64 from, Int64 count)
{
    std::vector<int32_t> data(count);
    std::iota(data.begin(), data.end(), static_cast<int32_t>(from));
    return data;
}

}  // namespace

TEST(CDataMemoryStoreSocket, AddsChunksAsWritesReachPastThem)
{
    CCountedPtr<CDataMemoryStoreSocket> store(new CDataMemoryStoreSocket(Int32Traits(), 1000));
    auto in = Counting(0, 2500);
    EXPECT_EQ(Write(*store, 0, in), 2500);
    EXPECT_EQ(store->GetChunkCount(), 3);
    // Frame 2499 lies in the third chunk, and the count covers whole chunks: 3 * 1000, not the
    // 2500 written.
    EXPECT_EQ(static_cast<CDataPullSocket&>(*store).GetFrameCount(), 3000);

    std::vector<int32_t> out(2500, -1);
    EXPECT_EQ(Read(*store, 0, out), 2500);
    EXPECT_EQ(out, in);
    // Unpositioned transfers continue where each face stands.
    std::vector<int32_t> more(10, -1);
    EXPECT_EQ(Read(*store, kSequential, more), 10);
    EXPECT_EQ(more, std::vector<int32_t>(10, 0));
}

TEST(CDataMemoryStoreSocket, SplitsTransfersAtChunkEdgesWithTheirEntries)
{
    CDataMemoryStoreSocket store(Int32Traits(), 1000);
    auto in = Counting(900, 300);
    // The write covers 900 to 1199, so it fills the last 100 frames of chunk 0 and the first 200
    // of chunk 1; the entry at 1200 is one past its end.
    CSidebandList entries = ListOf({{950, 1}, {1000, 2}, {1199, 3}, {1200, 4}});
    EXPECT_EQ(Write(store, 900, in, &entries), 300);
    EXPECT_EQ(store.GetChunkCount(), 2);

    std::vector<int32_t> out(400, -1);
    CSidebandList got;
    EXPECT_EQ(Read(store, 850, out, &got), 400);
    // The read starts at 850, so out[k] is frame 850 + k: index 49 is the unwritten frame 899 and
    // index 349 is the last written one.
    EXPECT_EQ(out[49], 0);
    EXPECT_EQ(out[50], 900);
    EXPECT_EQ(out[349], 1199);
    // The read runs to 1249, past 1200, so the missing fourth entry shows that the write did not
    // store it.
    EXPECT_EQ(EntriesOf(got), (std::vector<std::pair<Int64, int32_t>>{{950, 1}, {1000, 2}, {1199, 3}}));
    EXPECT_EQ(store.GetChunkCount(), 2);
}

TEST(CDataMemoryStoreSocket, RefusesEmptyChunksAndNegativePositions)
{
    EXPECT_THROW(CDataMemoryStoreSocket(Int32Traits(), 0), int);
    CDataMemoryStoreSocket store(Int32Traits(), 10);
    std::vector<int32_t> in(5, 1);
    EXPECT_EQ(Write(store, -3, in), 0);
    EXPECT_EQ(Read(store, -3, in), 0);
    EXPECT_EQ(store.GetChunkCount(), 0);
}

TEST(CDataMemoryStoreSocket, RandomTransfersMatchAPlainModel)
{
    std::mt19937 random(880);
    CDataMemoryStoreSocket store(Int32Traits(), 4096);
    FrameModel model;
    const Int64 total = 10 * 1024 * 1024 / 4;
    Int64 written = 0;
    while (written < total) {
        RandomWrite w = NextRandomWrite(random, model, 5000, 3, written);
        const Int64 size = static_cast<Int64>(w.data.size());
        CSidebandList list = ListOf(w.tags);
        ASSERT_EQ(Write(store, w.position, w.data, &list), size);
        model.Write(w.position, w.data, w.tags);
        written += size;

        const Int64 at = std::uniform_int_distribution<Int64>(0, model.frames.size())(random);
        std::vector<int32_t> out(std::uniform_int_distribution<Int64>(1, 20000)(random), -1);
        CSidebandList got;
        // Reads past what was written return silence and grow the store.
        ASSERT_EQ(Read(store, at, out, &got), static_cast<Int64>(out.size()));
        // The model grows with the store here; without this the comparison below would index past
        // its end.
        if (model.frames.size() < at + out.size())
            model.frames.resize(at + out.size(), 0);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], model.frames[at + i]) << "frame " << at + i;
        ASSERT_EQ(EntriesOf(got), EntriesIn(model.entries, at, at + out.size()));
    }
}
