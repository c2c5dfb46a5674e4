#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "portable-core/objects/CRecycledCountedObject.h"
#include "portable-core/objects/CRecycledCountedObjectStore.h"

namespace {

// Each object records whether it is handed out; a second holder at the same
// time, or a lost object, shows up in the counts.
class StressObject : public CRecycledCountedObject {
public:
    StressObject(const CRecycledCountedObjectStorePtr& store, std::atomic<int>* deleted)
        : CRecycledCountedObject(store), mDeleted(deleted)
    {
    }
    ~StressObject() override { mDeleted->fetch_add(1); }
    std::atomic<int> holders{0};
    bool PrepareForReuse() override { return reuseCalls.fetch_add(1) % 97 != 13; }
    std::atomic<int> reuseCalls{0};

private:
    std::atomic<int>* mDeleted;
};

class StressStore : public CRecycledCountedObjectStore {
public:
    CRecycledCountedObjectPtr AttemptToMakeNewObject() override
    {
        made.fetch_add(1);
        return CRecycledCountedObjectPtr(new StressObject(this, &deleted));
    }
    std::atomic<int> made{0};
    std::atomic<int> deleted{0};
};

TEST(RecycledStoreConcurrency, EightThreadsLoseAndDuplicateNoObject)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 100000;
    CCountedPtr<StressStore> store(new StressStore());
    std::atomic<int> duplicates{0};
    std::atomic<bool> go{false};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            std::vector<CRecycledCountedObjectPtr> held;
            for (int i = 0; i < kRounds; ++i) {
                CRecycledCountedObjectPtr object = store->Acquire(true);
                ASSERT_TRUE(object);
                auto* stress = static_cast<StressObject*>(object.get());
                if (stress->holders.fetch_add(1) != 0)
                    duplicates.fetch_add(1);
                held.push_back(std::move(object));
                // Hand back in bursts of varying size, oldest last.
                if (held.size() > static_cast<size_t>(1 + (i + t) % 4)) {
                    while (!held.empty()) {
                        static_cast<StressObject*>(held.back().get())->holders.fetch_sub(1);
                        held.pop_back();
                    }
                }
                if (i % 1000 == 0)
                    store->EnumerateFreeObjects([](void*, CRecycledCountedObject*) {}, nullptr);
            }
            for (auto& object : held)
                static_cast<StressObject*>(object.get())->holders.fetch_sub(1);
        });
    }
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(duplicates.load(), 0);
    // Every object ever made is either pooled or was deleted after a refusal.
    EXPECT_EQ(store->GetLiveCount(), store->GetFreeCount());
    EXPECT_EQ(store->made.load() - store->deleted.load(), store->GetLiveCount());
    int pooled = 0;
    store->EnumerateFreeObjects([](void* count, CRecycledCountedObject*) { ++*static_cast<int*>(count); }, &pooled);
    EXPECT_EQ(pooled, store->GetFreeCount());
}

TEST(CountedPtrConcurrency, SharedObjectSurvivesCopiesOnManyThreads)
{
    struct Shared : public virtual CCountedObject {
        ~Shared() override { destroyed->store(true); }
        std::atomic<bool>* destroyed = nullptr;
    };
    std::atomic<bool> destroyed{false};
    auto* raw = new Shared();
    raw->destroyed = &destroyed;
    CCountedPtr<Shared> root(raw);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100000; ++i) {
                CCountedPtr<Shared> copy = root;
                copy.reset();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(raw->GetRefCount(), 1);
    EXPECT_FALSE(destroyed.load());
    root.reset();
    EXPECT_TRUE(destroyed.load());
}

} // namespace
