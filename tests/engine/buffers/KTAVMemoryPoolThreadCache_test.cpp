#include "engine/buffers/KTAVMemoryPoolRAM.h"
#include "MemoryPoolModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

// A thread remembers the blocks it freed, for the few pools it used last, and
// takes them again without the pool's mutex. Whatever it remembers, one
// thread must still get exactly the first fit, with exact entry and in-use
// counts and owner names.

namespace {

using memory_pool_model::ModelRun;

// The pool with its owner names in creation order.
class OwnerPool : public KTAVMemoryPoolRAM {
public:
    using KTAVMemoryPoolRAM::KTAVMemoryPoolRAM;

    std::vector<std::string> Owners()
    {
        std::vector<std::string> owners;
        ForEachEntry([&owners](const Entry& entry) { owners.push_back(entry.mOwnerName); });
        return owners;
    }
};

// One thread going between more pools than it keeps records for: each pool
// still picks exactly what its first-fit model picks.
TEST(KTAVMemoryPoolThreadCache, PoolsUsedInTurnEachKeepTheFirstFit)
{
    for (int pools : {2, 9, 13}) {
        std::vector<std::unique_ptr<KTAVMemoryPoolRAM>> pool;
        std::vector<ModelRun> run;
        for (int i = 0; i < pools; ++i) {
            const int maxEntries = 5 + i * 7;
            pool.push_back(std::make_unique<KTAVMemoryPoolRAM>("turns", maxEntries, 0));
            run.emplace_back(*pool.back(), maxEntries);
        }
        std::mt19937 random(static_cast<unsigned>(pools));
        for (int step = 0; step < 6000; ++step) {
            // Runs of a few steps on one pool, then another.
            const size_t which = (static_cast<size_t>(step) / 5 + random() % 2) % pool.size();
            ASSERT_TRUE(run[which].Step(random, step)) << pools << " pools, pool " << which << " step " << step;
        }
        for (ModelRun& r : run)
            r.ReleaseAll();
        for (auto& p : pool)
            EXPECT_EQ(p->GetInUseCount(), 0);
    }
}

// Every hand-out records its owner, whether the block came back from this
// thread's records or through the list.
TEST(KTAVMemoryPoolThreadCache, OwnerNameIsThatOfTheLatestHandOut)
{
    OwnerPool pool("owners", 8, 0);
    const std::string owners[] = {"first", "first", "a much longer owner name than fits inline", "second", "first"};
    unsigned char* block = nullptr;
    for (const std::string& owner : owners) {
        unsigned char* got = pool.Allocate(owner, 4096, true);
        if (block) {
            EXPECT_EQ(got, block);
        }
        block = got;
        EXPECT_EQ(pool.Owners(), std::vector<std::string>{owner});
        pool.Release(block);
        // A release leaves the name.
        EXPECT_EQ(pool.Owners(), std::vector<std::string>{owner});
    }
}

// A block freed and remembered, then taken by Clear: the pool frees it once,
// and the next request gets a new block and a new entry.
TEST(KTAVMemoryPoolThreadCache, ClearTakesRememberedBlocks)
{
    KTAVMemoryPoolRAM pool("clear", 8, 0);
    pool.Release(pool.Allocate("a", 4096, true));
    unsigned char* held = pool.Allocate("b", 4096, true);
    pool.Release(pool.Allocate("c", 8192, true));
    EXPECT_EQ(pool.GetEntryCount(), 2);
    pool.Clear();
    EXPECT_EQ(pool.GetEntryCount(), 0);
    EXPECT_EQ(pool.GetInUseCount(), 0);
    unsigned char* fresh = pool.Allocate("d", 8192, true);
    EXPECT_EQ(pool.GetEntryCount(), 1);
    EXPECT_EQ(pool.GetInUseCount(), 1);
    pool.Release(fresh);
    // The block held across Clear is no longer the pool's: its release frees it.
    pool.Release(held);
    EXPECT_EQ(pool.GetEntryCount(), 1);
    EXPECT_EQ(pool.GetInUseCount(), 0);
}

} // namespace
