#include "engine/buffers/KTAVMemoryPoolRAM.h"
#include "MemoryPoolModel.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

// The pool's choices held to the plain first-fit list it replaces
// (MemoryPoolModel.h): long random runs of gets and releases across the size
// classes, with growth that moves blocks, must pick the same entry every time.

namespace {

using memory_pool_model::ModelRun;

TEST(KTAVMemoryPoolModel, RandomRunsPickTheSameEntriesAsTheFirstFitList)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        const int maxEntries = seed == 1 ? 240 : 6 + static_cast<int>(seed) * 3;
        KTAVMemoryPoolRAM pool("model", maxEntries, 0);
        ModelRun run(pool, maxEntries);
        std::mt19937 random(seed);
        for (int step = 0; step < 4000; ++step)
            ASSERT_TRUE(run.Step(random, step)) << "seed " << seed << " step " << step;
        EXPECT_EQ(pool.GetTotalSizeMB(), run.Model().TotalBytes() / 1048576);
        run.ReleaseAll();
        EXPECT_EQ(pool.GetInUseCount(), 0);
    }
}

// Release finds its entry after growth moved the block and after other
// entries came and went around it.
TEST(KTAVMemoryPoolModel, ReleaseFindsEveryEntryAmongMany)
{
    KTAVMemoryPoolRAM pool("many", 240, 0);
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 240; ++i)
        blocks.push_back(pool.Allocate("many", 64 + i, true));
    for (size_t i = 0; i < blocks.size(); i += 2)
        pool.Release(blocks[i]);
    EXPECT_EQ(pool.GetInUseCount(), 120);
    // The free entries are taken again, first the earliest.
    EXPECT_EQ(pool.Allocate("again", 64, true), blocks[0]);
    for (size_t i = 1; i < blocks.size(); i += 2)
        pool.Release(blocks[i]);
    pool.Release(blocks[0]);
    EXPECT_EQ(pool.GetInUseCount(), 0);
    EXPECT_EQ(pool.GetEntryCount(), 240);
}

} // namespace
