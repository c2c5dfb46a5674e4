#include "engine/buffers/KTAVMemoryPoolGPU.h"
#include "engine/buffers/KTAVMemoryPoolRAM.h"
#include "engine/core/testing/KTAVTimestampTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The RAM pool with its raw hooks counted, and able to fail on request.
class CountingPoolRAM : public KTAVMemoryPoolRAM {
public:
    using KTAVMemoryPoolRAM::KTAVMemoryPoolRAM;
    ~CountingPoolRAM() override { Clear(); }

    int allocations = 0;
    int reallocations = 0;
    int frees = 0;
    bool failAllocate = false;
    bool failReallocate = false;
    std::set<unsigned char*> live;

protected:
    unsigned char* AllocateRaw(const long long& size) override
    {
        if (failAllocate)
            return nullptr;
        ++allocations;
        unsigned char* block = KTAVMemoryPoolRAM::AllocateRaw(size);
        live.insert(block);
        return block;
    }
    unsigned char* ReallocateRaw(unsigned char* buffer, const long long& size) override
    {
        if (failReallocate)
            return nullptr;
        ++reallocations;
        live.erase(buffer);
        unsigned char* block = KTAVMemoryPoolRAM::ReallocateRaw(buffer, size);
        live.insert(block);
        return block;
    }
    void FreeRaw(unsigned char* buffer) override
    {
        ++frees;
        // A block freed twice, or never handed out, fails here.
        EXPECT_EQ(live.erase(buffer), 1u);
        KTAVMemoryPoolRAM::FreeRaw(buffer);
    }
};

class KTAVMemoryPoolRAMTest : public ::testing::Test {
protected:
    CountingPoolRAM pool{"MEMPOOL RAM", 240, 4096};

    // One free entry of the given size.
    unsigned char* Seed(long long size)
    {
        unsigned char* block = pool.Allocate("seed", size, true);
        pool.Release(block);
        return block;
    }
};

TEST_F(KTAVMemoryPoolRAMTest, ReleasedBlockIsReusedForTheSameSize)
{
    unsigned char* first = Seed(3110400);
    unsigned char* second = pool.Allocate("again", 3110400, true);
    EXPECT_EQ(first, second);
    EXPECT_EQ(pool.GetEntryCount(), 1);
    EXPECT_EQ(pool.allocations, 1);
    pool.Release(second);
}

TEST_F(KTAVMemoryPoolRAMTest, SmallerRequestOfTheSameClassTakesTheLargerBlock)
{
    unsigned char* block = Seed(921600);
    EXPECT_EQ(pool.Allocate("small", 102400, true), block);
    EXPECT_EQ(pool.GetEntryCount(), 1);
    // The entry keeps its own size.
    EXPECT_EQ(pool.GetTotalSizeMB(), 0);
    pool.Release(block);
}

TEST_F(KTAVMemoryPoolRAMTest, SizeClassBoundaries)
{
    EXPECT_EQ(KTAVMemoryPoolRAM::GetSizeClass(-1), KTAVMemoryPoolRAM::SizeClassSmall);
    EXPECT_EQ(KTAVMemoryPoolRAM::GetSizeClass(1048575), KTAVMemoryPoolRAM::SizeClassSmall);
    EXPECT_EQ(KTAVMemoryPoolRAM::GetSizeClass(1048576), KTAVMemoryPoolRAM::SizeClassMedium);
    EXPECT_EQ(KTAVMemoryPoolRAM::GetSizeClass(10485759), KTAVMemoryPoolRAM::SizeClassMedium);
    EXPECT_EQ(KTAVMemoryPoolRAM::GetSizeClass(10485760), KTAVMemoryPoolRAM::SizeClassLarge);

    unsigned char* medium = Seed(1048576);
    unsigned char* small = pool.Allocate("small", 1048575, true);
    EXPECT_NE(small, medium);
    EXPECT_EQ(pool.GetEntryCount(), 2);
    pool.Release(small);
}

TEST_F(KTAVMemoryPoolRAMTest, LargeFreeBlockIsNotHandedToAMediumRequest)
{
    unsigned char* large = Seed(20971520);
    unsigned char* medium = pool.Allocate("medium", 2097152, true);
    EXPECT_NE(medium, large);
    EXPECT_EQ(pool.GetEntryCount(), 2);
    EXPECT_EQ(pool.GetInUseCount(), 1);
    pool.Release(medium);
}

TEST(KTAVMemoryPoolRAM, FullListServesUnpooledOnlyWhenAllowed)
{
    CountingPoolRAM pool("tiny", 1, 0);
    unsigned char* large = pool.Allocate("large", 20971520, true);
    pool.Release(large);
    unsigned char* unpooled = pool.Allocate("medium", 2097152, true);
    ASSERT_NE(unpooled, nullptr);
    EXPECT_NE(unpooled, large);
    EXPECT_EQ(pool.Allocate("medium", 2097152, false), nullptr);
    EXPECT_EQ(pool.GetEntryCount(), 1);
    EXPECT_EQ(pool.GetInUseCount(), 0);  // the large entry stays free
    const int freesBefore = pool.frees;
    pool.Release(unpooled);
    EXPECT_EQ(pool.frees, freesBefore + 1);
}

TEST_F(KTAVMemoryPoolRAMTest, SmallerFreeBlockIsGrownInPlaceOfANewEntry)
{
    Seed(512000);
    unsigned char* grown = pool.Allocate("grow", 614400, true);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(pool.GetEntryCount(), 1);
    EXPECT_EQ(pool.reallocations, 1);
    pool.Release(grown);
    // The entry now has the grown size and is reused for it.
    EXPECT_EQ(pool.Allocate("again", 614400, true), grown);
    pool.Release(grown);
}

TEST_F(KTAVMemoryPoolRAMTest, FailedGrowthKeepsTheOldBlockPooled)
{
    unsigned char* block = Seed(512000);
    pool.failReallocate = true;
    EXPECT_EQ(pool.Allocate("grow", 614400, true), nullptr);
    EXPECT_EQ(pool.GetEntryCount(), 1);
    EXPECT_EQ(pool.GetInUseCount(), 0);
    // The old block is still the entry's and serves a request it fits.
    EXPECT_EQ(pool.Allocate("fits", 512000, true), block);
    pool.Release(block);
    // Clear (from the destructor) frees it once; the leak checker sees the rest.
}

TEST_F(KTAVMemoryPoolRAMTest, FailedAllocationOfANewEntryAppendsNothing)
{
    pool.failAllocate = true;
    EXPECT_EQ(pool.Allocate("fail", 4096, true), nullptr);
    EXPECT_EQ(pool.GetEntryCount(), 0);
}

TEST_F(KTAVMemoryPoolRAMTest, ReleaseOfUnknownOrNullPointer)
{
    pool.Release(nullptr);
    EXPECT_EQ(pool.frees, 0);
    CountingPoolRAM other("other", 0, 0);
    unsigned char* stray = other.Allocate("stray", 64, true);  // unpooled there
    other.live.erase(stray);
    pool.live.insert(stray);
    pool.Release(stray);
    EXPECT_EQ(pool.frees, 1);
}

TEST(KTAVMemoryPoolRAM, PoolWithoutEntriesServesEverythingUnpooled)
{
    CountingPoolRAM pool("none", 0, 0);
    unsigned char* a = pool.Allocate("a", 100, true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pool.Allocate("b", 100, false), nullptr);
    EXPECT_EQ(pool.GetEntryCount(), 0);
    pool.Release(a);
    EXPECT_EQ(pool.frees, 1);
}

TEST_F(KTAVMemoryPoolRAMTest, The241stSimultaneousBlockIsUnpooled)
{
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 240; ++i)
        blocks.push_back(pool.Allocate("frame", 4096, true));
    EXPECT_EQ(pool.GetEntryCount(), 240);
    unsigned char* extra = pool.Allocate("frame", 4096, true);
    ASSERT_NE(extra, nullptr);
    const int freesBefore = pool.frees;
    pool.Release(extra);
    EXPECT_EQ(pool.frees, freesBefore + 1);
    EXPECT_EQ(pool.GetEntryCount(), 240);
    for (unsigned char* block : blocks)
        pool.Release(block);
    EXPECT_EQ(pool.frees, freesBefore + 1);
}

TEST_F(KTAVMemoryPoolRAMTest, TotalSizeInWholeMebibytes)
{
    EXPECT_EQ(pool.GetTotalSizeMB(), 0);
    unsigned char* a = pool.Allocate("a", 1048576, true);
    unsigned char* b = pool.Allocate("b", 524288, true);
    EXPECT_EQ(pool.GetTotalSizeMB(), 1);  // 1,572,864 bytes
    pool.Release(a);
    pool.Release(b);
    EXPECT_EQ(pool.GetTotalSizeMB(), 1);  // free entries count too
}

TEST_F(KTAVMemoryPoolRAMTest, ClearFreesFreeBlocksAndLeavesInUseOnesToTheirRelease)
{
    unsigned char* used = pool.Allocate("used", 4096, true);
    unsigned char* spare = Seed(8192);
    ASSERT_NE(spare, used);
    pool.Clear();
    EXPECT_EQ(pool.GetEntryCount(), 0);
    EXPECT_EQ(pool.frees, 1);
    EXPECT_EQ(pool.live.count(used), 1u);
    // The holder's release frees it exactly once.
    pool.Release(used);
    EXPECT_EQ(pool.frees, 2);
    EXPECT_TRUE(pool.live.empty());
}

TEST_F(KTAVMemoryPoolRAMTest, SteadyStreamAllocatesOnlyDuringWarmUp)
{
    for (int frame = 0; frame < 100; ++frame) {
        unsigned char* video = pool.Allocate("video", 4147200, true);
        unsigned char* audio = pool.Allocate("audio", 8192, true);
        pool.Release(video);
        pool.Release(audio);
    }
    EXPECT_EQ(pool.allocations, 2);
    EXPECT_EQ(pool.reallocations, 0);
}

// A GPU pool whose GPU buffers are fake tokens.
class FakeGPUPool : public KTAVMemoryPoolGPU {
public:
    using KTAVMemoryPoolGPU::KTAVMemoryPoolGPU;
    ~FakeGPUPool() override { Clear(); }

    int allocations = 0;
    int reallocations = 0;
    std::set<Metal_GPUBuffer*> live;

protected:
    // Token blocks hold nothing.
    void ReleaseContent(Metal_GPUBuffer*) override {}
    Metal_GPUBuffer* AllocateRaw(const KTAVBufferGPUConfig&) override
    {
        ++allocations;
        auto* token = reinterpret_cast<Metal_GPUBuffer*>(new char[1]);
        live.insert(token);
        return token;
    }
    Metal_GPUBuffer* ReallocateRaw(Metal_GPUBuffer* buffer, const KTAVBufferGPUConfig& config) override
    {
        ++reallocations;
        FreeRaw(buffer);
        --allocations;
        return AllocateRaw(config);
    }
    void FreeRaw(Metal_GPUBuffer* buffer) override
    {
        if (!buffer)
            return;
        EXPECT_EQ(live.erase(buffer), 1u);
        delete[] reinterpret_cast<char*>(buffer);
    }
};

KTAVBufferGPUConfig Config(int32_t width, int32_t height, const uint8_t* source = nullptr, int64_t sourceSize = 0)
{
    KTAVBufferGPUConfig config;
    config.mGPUID = 7;
    config.mWidth = width;
    config.mHeight = height;
    config.mSourceBytes = source;
    config.mSourceSize = sourceSize;
    return config;
}

// Pages of the whole pages inside a block that are in memory.
size_t ResidentPages(const unsigned char* block, size_t size)
{
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(page - 1);
    std::vector<unsigned char> pages((end - start) / page);
    EXPECT_EQ(mincore(reinterpret_cast<void*>(start), end - start, pages.data()), 0);
    size_t resident = 0;
    for (unsigned char flags : pages)
        resident += flags & 1;
    return resident;
}

// A picture's worth of memory left free (after a burst of frames, say) goes
// back to the system after ten seconds of engine time; the entry serves again.
TEST(KTAVMemoryPoolRAMIdleMemory, ABlockFreeForTenSecondsGivesItsPagesBackAndServesAgain)
{
    constexpr size_t kSize = 4 << 20;
    const size_t wholePages = kSize / static_cast<size_t>(sysconf(_SC_PAGESIZE)) - 1;
    KTAVTimestampTesting::SetManualClock(1'000'000);
    KTAVMemoryPoolRAM pool("idle", 16, 0);
    unsigned char* idle = pool.Allocate("burst", kSize, false);
    unsigned char* held = pool.Allocate("steady", kSize, false);
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(held, nullptr);
    std::memset(idle, 0xAB, kSize);
    std::memset(held, 0xCD, kSize);
    // Freed by the thread that took it: it stays remembered by this thread.
    pool.Release(idle);
    // Each request of a size no entry fits takes the pool's locked pass.
    long long pokeSize = 1000;
    std::vector<unsigned char*> pokes;
    const auto poke = [&](int64_t at) {
        KTAVTimestampTesting::SetManualClock(at);
        pokes.push_back(pool.Allocate("poke", ++pokeSize, false));
    };
    poke(2'000'000);
    poke(9'000'000);
    EXPECT_GE(ResidentPages(idle, kSize), wholePages) << "given back before ten seconds";
    poke(13'000'000);
    EXPECT_EQ(ResidentPages(idle, kSize), 0u);
    EXPECT_GE(ResidentPages(held, kSize), wholePages) << "a block in use keeps its memory";
    EXPECT_EQ(held[kSize / 2], 0xCD);

    const int32_t entries = pool.GetEntryCount();
    unsigned char* again = pool.Allocate("burst", kSize, false);
    EXPECT_EQ(again, idle);
    EXPECT_EQ(pool.GetEntryCount(), entries);
    std::memset(again, 0x5A, kSize);
    EXPECT_EQ(again[0], 0x5A);
    EXPECT_EQ(again[kSize - 1], 0x5A);
    pool.Release(again);
    pool.Release(held);
    for (unsigned char* block : pokes)
        pool.Release(block);
    KTAVTimestampTesting::UseRealClock();
}

// A block made for a larger picture (the placeholder's RGBA) that serves a
// smaller one keeps the request's bytes and gives back its pages past them,
// whether the thread that freed it takes it again or another thread does.
TEST(KTAVMemoryPoolRAMIdleMemory, ASmallerRequestLeavesTheBlocksTailWithoutPages)
{
    constexpr size_t kLarge = 1920 * 1080 * 4;
    // Not a whole number of pages: the page that holds its last byte stays.
    constexpr size_t kWanted = 1920 * 1080 * 2;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (const bool otherThread : {false, true}) {
        SCOPED_TRACE(otherThread ? "taken by another thread" : "taken by the thread that freed it");
        KTAVMemoryPoolRAM pool("tail", 16, 0);
        unsigned char* large = pool.Allocate("placeholder", kLarge, false);
        ASSERT_NE(large, nullptr);
        std::memset(large, 0xAB, kLarge);
        pool.Release(large);
        unsigned char* picture = nullptr;
        if (otherThread)
            std::thread([&] { picture = pool.Allocate("source", kWanted, false); }).join();
        else
            picture = pool.Allocate("source", kWanted, false);
        ASSERT_EQ(picture, large);
        EXPECT_EQ(std::count(picture, picture + kWanted, 0xAB), static_cast<std::ptrdiff_t>(kWanted));
        const size_t tailStart = (kWanted + page - 1) / page * page;
        EXPECT_EQ(ResidentPages(picture + tailStart, kLarge - tailStart - page), 0u);

        // The whole block serves its own size again.
        pool.Release(picture);
        unsigned char* again = pool.Allocate("placeholder", kLarge, false);
        ASSERT_EQ(again, large);
        std::memset(again, 0x5A, kLarge);
        EXPECT_EQ(again[kLarge - 1], 0x5A);
        pool.Release(again);
    }
}

TEST(KTAVMemoryPoolGPU, EqualShapesShareOneEntry)
{
    FakeGPUPool pool("MEMPOOL GPU 7 - Test", 120, 1024, 7);
    Metal_GPUBuffer* a = pool.Allocate("a", Config(1920, 1080), true);
    pool.Release(a);
    EXPECT_EQ(pool.Allocate("b", Config(1920, 1080), true), a);
    EXPECT_EQ(pool.GetEntryCount(), 1);
    pool.Release(a);
    // Another shape regrows the free entry.
    Metal_GPUBuffer* c = pool.Allocate("c", Config(1280, 720), true);
    EXPECT_EQ(pool.GetEntryCount(), 1);
    EXPECT_EQ(pool.reallocations, 1);
    pool.Release(c);
    EXPECT_EQ(pool.GetTotalSizeMB(), (1280 * 720 * 4) >> 20);
}

TEST(KTAVMemoryPoolGPU, EntriesMadeFromSourceBytesAreNeverReusedAsTheyAre)
{
    FakeGPUPool pool("gpu", 120, 1024, 7);
    const uint8_t bytes[16] = {};
    Metal_GPUBuffer* withSource = pool.Allocate("src", Config(64, 64, bytes, 16), true);
    pool.Release(withSource);
    // The reuse pass skips it, and an equal plain request cannot grow it: a new entry.
    Metal_GPUBuffer* plain = pool.Allocate("plain", Config(64, 64), true);
    EXPECT_NE(plain, withSource);
    EXPECT_EQ(pool.GetEntryCount(), 2);
    EXPECT_EQ(pool.reallocations, 0);
    pool.Release(plain);
    // A request with source bytes reuses the plain entry as it is.
    EXPECT_EQ(pool.Allocate("src again", Config(64, 64, bytes, 16), true), plain);
    EXPECT_EQ(pool.reallocations, 0);
    // Another shape takes the source-made entry through the growth pass.
    Metal_GPUBuffer* other = pool.Allocate("other", Config(32, 32), true);
    EXPECT_EQ(pool.reallocations, 1);
    EXPECT_EQ(pool.GetEntryCount(), 2);
    pool.Release(other);
    pool.Release(plain);
}

TEST(KTAVMemoryPoolGPU, WithoutAGPUObjectNothingIsAllocated)
{
    KTAVMemoryPoolGPU pool("gpu", 120, 1024, 99);
    EXPECT_EQ(pool.Allocate("none", Config(64, 64), true), nullptr);
    EXPECT_EQ(pool.GetEntryCount(), 0);
}

} // namespace
