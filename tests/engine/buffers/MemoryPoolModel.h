#pragma once

#include "engine/buffers/KTAVMemoryPoolRAM.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <vector>

// The RAM pool's choices held to the plain first-fit list: a model that keeps
// every entry in creation order and walks it from the front for the reuse
// pass (same size class, large enough), then for the growth pass (smaller),
// then appends. ModelRun drives a pool and its model with the same random
// gets and releases and checks that they pick the same entry every time.

namespace memory_pool_model {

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
inline long long PickSize(std::mt19937& random)
{
    static const long long sizes[] = {64,       4096,    8192,    102400,   921600,   1048575,  1048576,
                                      2097152,  3110400, 4147200, 10485759, 10485760, 12582912, 20971520};
    return sizes[random() % (sizeof sizes / sizeof sizes[0])];
}

// One pool beside its model.
class ModelRun {
public:
    ModelRun(KTAVMemoryPoolRAM& pool, int maxEntries) : mPool(pool), mModel(maxEntries) {}

    // One random get (of at most 40 blocks held) or release, then the
    // counts compared.
    ::testing::AssertionResult Step(std::mt19937& random, int step)
    {
        const bool get = mHeld.empty() || (mHeld.size() < 40 && random() % 100 < 55);
        if (get) {
            const long long size = PickSize(random);
            unsigned char* block = mPool.Allocate("model", size, true);
            if (block == nullptr)
                return ::testing::AssertionFailure() << "no block";
            ModelPool::Pass pass;
            const int entry = mModel.Allocate(size, &pass);
            switch (pass) {
            case ModelPool::kReused:
                if (block != mBlockOfEntry[size_t(entry)])
                    return ::testing::AssertionFailure() << "not the first fit, entry " << entry;
                break;
            case ModelPool::kGrown:
                // realloc may move the block.
                mBlockOfEntry[size_t(entry)] = block;
                break;
            case ModelPool::kAdded:
                if (IsEntryBlock(block))
                    return ::testing::AssertionFailure() << "an entry's block as a new entry";
                mBlockOfEntry.push_back(block);
                break;
            case ModelPool::kUnpooled:
                if (IsEntryBlock(block))
                    return ::testing::AssertionFailure() << "an entry's block as an unpooled one";
                break;
            }
            mHeld.push_back(Held{block, entry});
            block[0] = static_cast<unsigned char>(step);
            block[size - 1] = static_cast<unsigned char>(step);
        } else {
            const size_t which = random() % mHeld.size();
            mPool.Release(mHeld[which].block);
            mModel.Release(mHeld[which].entry);
            mHeld.erase(mHeld.begin() + static_cast<std::ptrdiff_t>(which));
        }
        if (mPool.GetEntryCount() != mModel.Count())
            return ::testing::AssertionFailure() << "entries " << mPool.GetEntryCount() << ", model " << mModel.Count();
        if (mPool.GetInUseCount() != mModel.InUse())
            return ::testing::AssertionFailure() << "in use " << mPool.GetInUseCount() << ", model " << mModel.InUse();
        return ::testing::AssertionSuccess();
    }

    void ReleaseAll()
    {
        for (const Held& h : mHeld)
            mPool.Release(h.block);
        mHeld.clear();
    }

    const ModelPool& Model() const { return mModel; }

private:
    bool IsEntryBlock(unsigned char* block) const
    {
        for (unsigned char* known : mBlockOfEntry) {
            if (known == block)
                return true;
        }
        return false;
    }

    KTAVMemoryPoolRAM& mPool;
    ModelPool mModel;
    std::vector<Held> mHeld;
    // The block of each model entry, as the pool handed it out last.
    std::vector<unsigned char*> mBlockOfEntry;
};

} // namespace memory_pool_model
