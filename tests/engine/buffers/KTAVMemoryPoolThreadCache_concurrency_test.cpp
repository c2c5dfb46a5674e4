#include "engine/buffers/KTAVMemoryPoolRAM.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

// Blocks that one thread freed and remembers serve other threads' requests
// before any new entry is made, and a pool's Clear takes them too.

namespace {

// The pool's raw hooks counted, from any thread.
class CountingPool : public KTAVMemoryPoolRAM {
public:
    using KTAVMemoryPoolRAM::KTAVMemoryPoolRAM;
    ~CountingPool() override { Clear(); }

    std::atomic<int> allocations{0};
    std::atomic<int> frees{0};

protected:
    unsigned char* AllocateRaw(const long long& size) override
    {
        ++allocations;
        return KTAVMemoryPoolRAM::AllocateRaw(size);
    }
    void FreeRaw(unsigned char* buffer) override
    {
        ++frees;
        KTAVMemoryPoolRAM::FreeRaw(buffer);
    }
};

constexpr long long kFrame = 3110400;

// Three blocks a helper thread took and freed; the helper waits on "go" (if
// still running) before it asks for one block more.
struct Helper {
    explicit Helper(CountingPool& pool, bool endFirst)
    {
        std::promise<std::vector<unsigned char*>> made;
        std::future<std::vector<unsigned char*>> madeBlocks = made.get_future();
        thread = std::thread([&pool, made = std::move(made), go = go.get_future()]() mutable {
            std::vector<unsigned char*> blocks;
            for (int i = 0; i < 3; ++i)
                blocks.push_back(pool.Allocate("helper", kFrame, true));
            for (unsigned char* block : blocks)
                pool.Release(block);
            made.set_value(blocks);
            if (go.get()) {
                unsigned char* more = pool.Allocate("helper", kFrame, true);
                pool.Release(more);
            }
        });
        blocks = madeBlocks.get();
        if (endFirst) {
            go.set_value(false);
            thread.join();
        }
    }
    std::thread thread;
    std::promise<bool> go;
    std::vector<unsigned char*> blocks;
};

TEST(KTAVMemoryPoolThreadCacheThreads, FreedBlocksServeOtherThreadsInCreationOrder)
{
    for (bool helperEndsFirst : {true, false}) {
        CountingPool pool("threads", 8, 0);
        Helper helper(pool, helperEndsFirst);
        // This thread gets the helper's blocks, earliest first, and no new one.
        std::vector<unsigned char*> mine;
        for (int i = 0; i < 3; ++i) {
            mine.push_back(pool.Allocate("main", kFrame, true));
            EXPECT_EQ(mine.back(), helper.blocks[size_t(i)]) << "helper ended first: " << helperEndsFirst;
        }
        EXPECT_EQ(pool.GetEntryCount(), 3);
        EXPECT_EQ(pool.GetInUseCount(), 3);
        EXPECT_EQ(pool.allocations.load(), 3);
        if (!helperEndsFirst) {
            // The helper's records are stale: with every block in use here it
            // gets a new entry.
            helper.go.set_value(true);
            helper.thread.join();
            EXPECT_EQ(pool.GetEntryCount(), 4);
            EXPECT_EQ(pool.allocations.load(), 4);
        }
        for (unsigned char* block : mine)
            pool.Release(block);
        EXPECT_EQ(pool.GetInUseCount(), 0);
    }
}

TEST(KTAVMemoryPoolThreadCacheThreads, ClearFreesBlocksAnotherThreadRemembers)
{
    CountingPool pool("clear", 8, 0);
    Helper helper(pool, false);
    pool.Clear();
    EXPECT_EQ(pool.frees.load(), 3);
    EXPECT_EQ(pool.GetEntryCount(), 0);
    // The helper's next request makes a new block, not one of the freed ones.
    helper.go.set_value(true);
    helper.thread.join();
    EXPECT_EQ(pool.allocations.load(), 4);
    EXPECT_EQ(pool.GetEntryCount(), 1);
    EXPECT_EQ(pool.GetInUseCount(), 0);
}

} // namespace
