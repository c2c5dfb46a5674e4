#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/buffers/CDataCachingBuffer.h"
#include "tests/portable-core/sockets/SocketFixtures.h"

using namespace socket_fixtures;

namespace {

enum class Op { kFill, kFillExact, kFillGrow, kConsume, kSeek, kDropTail, kShrink };

struct Action {
    Op op;
    Int64 frames;
    Int64 returns;  // what the operation returns (the position for Consume and Seek)
};

struct Case {
    std::string name;
    Int64 length;
    bool knownLength;
    Int64 capacity;
    Int64 granule;
    int minimumGranules;
    std::vector<Action> actions;
    std::vector<std::pair<Int64, Int64>> reads;  // source requests: position, frames
    Int64 position;
    Int64 available;
    Int64 capacityAfter;
    Int64 sourceLength;
};

Int64 Apply(CDataCachingBuffer& cache, const Action& action)
{
    Int64 frames = action.frames;
    switch (action.op) {
    case Op::kFill: return cache.Fill(frames, false, false);
    case Op::kFillExact: return cache.Fill(frames, false, true);
    case Op::kFillGrow: return cache.Fill(frames, true, true);
    case Op::kConsume: return cache.Consume(frames);
    case Op::kSeek: return cache.Seek(frames);
    case Op::kDropTail: cache.DropTail(frames); return frames;
    case Op::kShrink: return cache.SetCapacity(frames);
    }
    return 0;
}

const Case kCases[] = {
    {"an exact fill reads what is asked", 1000, true, 100, 0, 0,
     {{Op::kFillExact, 10, 10}}, {{0, 10}}, 0, 10, 100, 1000},
    {"a loose fill reads whole granules", 5000, true, 1000, 64, 4,
     {{Op::kFill, 10, 10}}, {{0, 256}}, 0, 256, 1000, 5000},
    {"a loose fill ends on a granule edge", 5000, true, 1000, 64, 1,
     {{Op::kFillExact, 10, 10}, {Op::kFill, 20, 20}}, {{0, 10}, {10, 54}}, 0, 64, 1000, 5000},
    {"compaction moves the frames ahead of need", 1000, true, 100, 0, 0,
     {{Op::kFillExact, 50, 50}, {Op::kConsume, 30, 30}, {Op::kFillExact, 40, 40}}, {{0, 50}, {50, 20}}, 30, 40,
     100, 1000},
    {"growth doubles the capacity", 1000, true, 100, 0, 0,
     {{Op::kFillExact, 100, 100}, {Op::kConsume, 10, 10}, {Op::kFillGrow, 150, 150}}, {{0, 100}, {100, 60}}, 10,
     150, 200, 1000},
    {"without growth a fill is cut to the capacity", 1000, true, 100, 0, 0,
     {{Op::kFillExact, 150, 100}}, {{0, 100}}, 0, 100, 100, 1000},
    {"a fill is cut to the known length", 60, true, 100, 0, 0,
     {{Op::kFillExact, 80, 60}, {Op::kFillExact, 80, 60}}, {{0, 60}}, 0, 60, 100, 60},
    {"an unbounded source that ends sets the length", 70, false, 200, 0, 0,
     {{Op::kFillExact, 100, 70}, {Op::kFillExact, 100, 70}}, {{0, 100}}, 0, 70, 200, 70},
    {"a seek inside the window moves the read index", 1000, true, 100, 0, 0,
     {{Op::kFillExact, 50, 50}, {Op::kSeek, 20, 20}, {Op::kFillExact, 30, 30}}, {{0, 50}}, 20, 30, 100, 1000},
    {"a seek outside the window restarts there", 1000, true, 100, 0, 0,
     {{Op::kFillExact, 50, 50}, {Op::kSeek, 80, 80}, {Op::kFillExact, 10, 10}}, {{0, 50}, {80, 10}}, 80, 10,
     100, 1000},
    {"consuming past the window seeks", 1000, true, 100, 0, 0,
     {{Op::kFillExact, 10, 10}, {Op::kConsume, 25, 25}, {Op::kFillExact, 5, 5}}, {{0, 10}, {25, 5}}, 25, 5, 100,
     1000},
    {"a seek stops at the known end", 40, true, 100, 0, 0,
     {{Op::kSeek, 90, 40}, {Op::kFillExact, 10, 0}}, {}, 40, 0, 100, 40},
    {"dropping the tail drops fetched frames", 100, true, 200, 0, 0,
     {{Op::kFillExact, 100, 100}, {Op::kDropTail, 30, 30}}, {{0, 100}}, 0, 70, 200, 70},
    {"shrinking keeps the first available frames", 1000, true, 200, 0, 0,
     {{Op::kFillExact, 100, 100}, {Op::kShrink, 50, 50}, {Op::kConsume, 50, 50}, {Op::kFillExact, 50, 50}},
     {{0, 100}, {50, 50}}, 50, 50, 50, 1000},
};

}  // namespace

TEST(CDataCachingBuffer, FillsCompactsGrowsSeeksAndDropsAsTabled)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCountedPtr<TTestSource<>> source(new TTestSource<>(c.length, c.knownLength));
        CDataCachingBuffer cache(CCountedPtr<CDataPullSocket>(source.get()), c.capacity, c.granule,
                                 c.minimumGranules, 0, 0);
        for (const Action& action : c.actions)
            EXPECT_EQ(Apply(cache, action), action.returns);
        std::vector<std::pair<Int64, Int64>> reads;
        for (const Call& call : source->mCalls)
            reads.emplace_back(call.position, call.requested);
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(cache.GetPosition(), c.position);
        EXPECT_EQ(cache.GetAvailable(), c.available);
        EXPECT_EQ(cache.GetCapacity(), c.capacityAfter);
        EXPECT_EQ(cache.GetSourceLength(), c.sourceLength);
        // The available frames are the source's frames at their positions.
        for (Int64 i = 0; i < cache.GetAvailable(); ++i)
            ASSERT_EQ(*static_cast<const int32_t*>(cache.GetFramePointer(i)), c.position + i) << "offset " << i;
        EXPECT_EQ(cache.GetFramePointer(cache.GetAvailable()), nullptr);
    }
}

TEST(CDataCachingBuffer, MarginsStayZeroAroundTheData)
{
    CCountedPtr<TTestSource<>> source(new TTestSource<>(10));
    CDataCachingBuffer cache(CCountedPtr<CDataPullSocket>(source.get()), 16, 0, 0, 8, 4);
    Int64 count = 10;
    EXPECT_EQ(cache.Fill(count, false, true), 10);
    const auto* first = static_cast<const int32_t*>(cache.GetFramePointer(0));
    for (int i = -4; i < 0; ++i)
        EXPECT_EQ(first[i], 0) << i;
    // Filters that look back reach the zeros through negative offsets.
    EXPECT_EQ(cache.GetFramePointer(-4), first - 4);
    EXPECT_EQ(cache.GetFramePointer(10), nullptr);
    for (int i = 10; i < 18; ++i)
        EXPECT_EQ(first[i], 0) << i;
    EXPECT_EQ(first[9], 9);
}

TEST(CDataCachingBuffer, KeepsAndHandsOutSidebandEntries)
{
    CCountedPtr<TTestSource<>> source(new TTestSource<>(100));
    source->AddTag(5, 1);
    source->AddTag(40, 2);
    CDataCachingBuffer cache(CCountedPtr<CDataPullSocket>(source.get()), 100, 0, 0, 0, 0);
    Int64 count = 50;
    cache.Fill(count, false, true);
    CSidebandList target;
    Int64 at = 0;
    EXPECT_EQ(cache.TakeSidebands(target, 10, at), 10);
    ASSERT_EQ(target.GetCount(), 1);
    EXPECT_EQ(target.GetItem(0).mPosition, 5);
    Int64 next = kSequential;
    cache.TakeSidebands(target, 40, next);
    EXPECT_EQ(next, 10);
    ASSERT_EQ(target.GetCount(), 1);
    EXPECT_EQ(target.GetItem(0).mPosition, 40);
    EXPECT_EQ(cache.GetSidebandAt(30).mPosition, 5);
    EXPECT_EQ(cache.GetSidebandAt(2).mPosition, kSequential);
    Int64 seek = 80;
    cache.Seek(seek);
    EXPECT_TRUE(cache.GetSidebands().IsEmpty());  // a restart drops every entry
}

TEST(CDataCachingBuffer, ReportsFailuresAndBadUse)
{
    {
        // A source of known length that ends early.
        CCountedPtr<TTestSource<>> source(new TTestSource<>(100));
        source->mScript.push_back({30, 1, false});
        CDataCachingBuffer cache(CCountedPtr<CDataPullSocket>(source.get()), 100, 0, 0, 0, 0);
        Int64 count = 50;
        try {
            cache.Fill(count, false, true);
            FAIL() << "no failure for a source that ended early";
        } catch (int code) {
            EXPECT_EQ(code, -39);
        }
    }
    {
        // A failing read is raised and leaves the buffer as it was.
        CCountedPtr<TTestSource<>> source(new TTestSource<>(100));
        source->mScript.push_back({-1, kSocketIOError, false});
        CDataCachingBuffer cache(CCountedPtr<CDataPullSocket>(source.get()), 100, 0, 0, 0, 0);
        Int64 count = 50;
        EXPECT_THROW(cache.Fill(count, false, true), int);
        EXPECT_EQ(cache.GetAvailable(), 0);
        EXPECT_EQ(cache.GetPosition(), 0);
        EXPECT_EQ(cache.Fill(count, false, true), 50);
    }
    CCountedPtr<TTestSource<>> unknown(new TTestSource<>(100, false));
    CDataCachingBuffer cache(CCountedPtr<CDataPullSocket>(unknown.get()), 100, 0, 0, 0, 0);
    EXPECT_EQ(cache.GetRemaining(), 0x7FFFFFFF);
    Int64 drop = 5;
    EXPECT_THROW(cache.DropTail(drop), int);
    Int64 loose = 10;
    EXPECT_THROW(cache.Fill(loose, false, false), int);  // a granule of 0 cannot align
    // A granule of 0 with a minimum of granules is fine for exact fills.
    CDataCachingBuffer exactOnly(CCountedPtr<CDataPullSocket>(unknown.get()), 100, 0, 4, 0, 0);
    Int64 exact = 10;
    EXPECT_EQ(exactOnly.Fill(exact, false, true), 10);
    EXPECT_THROW(CDataCachingBuffer(CCountedPtr<CDataPullSocket>(unknown.get()), 100, 64, 1, -1, 0), int);
    EXPECT_THROW(CDataCachingBuffer(CCountedPtr<CDataPullSocket>(), 100, 64, 1, 0, 0), int);
}
