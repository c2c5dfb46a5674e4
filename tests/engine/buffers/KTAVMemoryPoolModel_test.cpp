#include "engine/buffers/KTAVMemoryPoolRAM.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

// The pool's choices held to the plain first-fit list it replaces: a model
// that keeps every entry in creation order and walks it from the front for
// the reuse pass (same size class, large enough), then for the growth pass
// (smaller), then appends. Long random runs of gets and releases across the
// size classes, with growth that moves blocks, must pick the same entry every
// time.

namespace {

class ModelPool {
public:
    explicit ModelPool(int maxEntries) : mMax(maxEntries) {}

    enum Pass { kReused, kGrown, kAdded, kUnpooled };

    // The entry index handed out (-1 for an unpooled block) and how.
    int Allocate(long long size, Pass* pass)
    {
        for (size_t i = 0; i < mEntries.size(); ++i) {
            Entry& e = mEntries[i];
            if (!e.inUse && e.size >= size &&
                KTAVMemoryPoolRAM::GetSizeClass(e.size) == KTAVMemoryPoolRAM::GetSizeClass(size)) {
                e.inUse = true;
                *pass = kReused;
                return static_cast<int>(i);
            }
        }
        for (size_t i = 0; i < mEntries.size(); ++i) {
            Entry& e = mEntries[i];
            if (!e.inUse && e.size < size) {
                e.inUse = true;
                e.size = size;
                *pass = kGrown;
                return static_cast<int>(i);
            }
        }
        if (static_cast<int>(mEntries.size()) < mMax) {
            mEntries.push_back(Entry{size, true});
            *pass = kAdded;
            return static_cast<int>(mEntries.size()) - 1;
        }
        *pass = kUnpooled;
        return -1;
    }
    void Release(int index)
    {
        if (index >= 0)
            mEntries[static_cast<size_t>(index)].inUse = false;
    }
    int InUse() const
    {
        int n = 0;
        for (const Entry& e : mEntries)
            n += e.inUse ? 1 : 0;
        return n;
    }
    long long TotalBytes() const
    {
        long long total = 0;
        for (const Entry& e : mEntries)
            total += e.size;
        return total;
    }
    int Count() const { return static_cast<int>(mEntries.size()); }

private:
    struct Entry {
        long long size;
        bool inUse;
    };
    int mMax;
    std::vector<Entry> mEntries;
};

struct Held {
    unsigned char* block;
    int entry;
};

// Sizes on both sides of the class limits, and frame and audio sizes.
long long PickSize(std::mt19937& random)
{
    static const long long sizes[] = {64,       4096,    8192,    102400,   921600,   1048575,  1048576,
                                      2097152,  3110400, 4147200, 10485759, 10485760, 12582912, 20971520};
    return sizes[random() % (sizeof sizes / sizeof sizes[0])];
}

TEST(KTAVMemoryPoolModel, RandomRunsPickTheSameEntriesAsTheFirstFitList)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        const int maxEntries = seed == 1 ? 240 : 6 + static_cast<int>(seed) * 3;
        KTAVMemoryPoolRAM pool("model", maxEntries, 0);
        ModelPool model(maxEntries);
        std::mt19937 random(seed);
        std::vector<Held> held;
        // The block of each model entry, as the pool handed it out last.
        std::vector<unsigned char*> blockOfEntry;
        auto isEntryBlock = [&](unsigned char* block) {
            for (unsigned char* known : blockOfEntry) {
                if (known == block)
                    return true;
            }
            return false;
        };
        for (int step = 0; step < 4000; ++step) {
            const bool get = held.empty() || (held.size() < 40 && random() % 100 < 55);
            if (get) {
                const long long size = PickSize(random);
                unsigned char* block = pool.Allocate("model", size, true);
                ASSERT_NE(block, nullptr);
                ModelPool::Pass pass;
                const int entry = model.Allocate(size, &pass);
                switch (pass) {
                case ModelPool::kReused:
                    ASSERT_EQ(block, blockOfEntry[size_t(entry)]) << "seed " << seed << " step " << step;
                    break;
                case ModelPool::kGrown:
                    // realloc may move the block.
                    blockOfEntry[size_t(entry)] = block;
                    break;
                case ModelPool::kAdded:
                    ASSERT_FALSE(isEntryBlock(block)) << "seed " << seed << " step " << step;
                    blockOfEntry.push_back(block);
                    break;
                case ModelPool::kUnpooled:
                    ASSERT_FALSE(isEntryBlock(block)) << "seed " << seed << " step " << step;
                    break;
                }
                held.push_back(Held{block, entry});
                block[0] = static_cast<unsigned char>(step);
                block[size - 1] = static_cast<unsigned char>(step);
            } else {
                const size_t which = random() % held.size();
                pool.Release(held[which].block);
                model.Release(held[which].entry);
                held.erase(held.begin() + static_cast<std::ptrdiff_t>(which));
            }
            ASSERT_EQ(pool.GetEntryCount(), model.Count()) << "seed " << seed << " step " << step;
            ASSERT_EQ(pool.GetInUseCount(), model.InUse()) << "seed " << seed << " step " << step;
        }
        EXPECT_EQ(pool.GetTotalSizeMB(), model.TotalBytes() / 1048576);
        for (const Held& h : held)
            pool.Release(h.block);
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
