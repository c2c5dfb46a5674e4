/*
 * Checks that a store builds its objects by passing the constructor itself and the argument it was
 * created with, and that a released object goes back into its pool. CTag throws on demand, which
 * shows that a failed build changes neither the free nor the live count.
 */
#include "portable-core/objects/TRecycledCountedObjectStore.h"

#include <gtest/gtest.h>

namespace {

class CTag : public CRecycledCountedObject {
public:
    static inline bool sFail = false;
    CTag(const CRecycledCountedObjectStorePtr& store, int& kind) : CRecycledCountedObject(store), mKind(kind)
    {
        // The base is already built with the store at this point, so the throw runs the base's
        // destructor before it leaves.
        if (sFail)
            throw static_cast<int>(0x80004005);
    }
    int mKind;
};

TEST(TRecycledCountedObjectStore, MakesObjectsFromItselfAndItsArgument)
{
    CCountedPtr<TRecycledCountedObjectStore<CTag, int>> store(new TRecycledCountedObjectStore<CTag, int>(9));
    CRecycledCountedObjectPtr object = store->Acquire(true);
    ASSERT_TRUE(object);
    CTag* tag = dynamic_cast<CTag*>(object.get());
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->mKind, 9);
    EXPECT_EQ(tag->GetStore().get(), static_cast<CRecycledCountedObjectStore*>(store.get()));
    EXPECT_EQ(store->GetLiveCount(), 1);

    // Released, it goes back to the pool and is handed out again.
    CRecycledCountedObject* first = object.get();
    // The raw pointers hold no reference, so this drops the last one; first serves only as an
    // address to compare.
    object.reset();
    EXPECT_EQ(store->GetFreeCount(), 1);
    object = store->Acquire(true);
    EXPECT_EQ(object.get(), first);
    EXPECT_EQ(store->GetLiveCount(), 1);
    object.reset();
    store->Flush();
}

TEST(TRecycledCountedObjectStore, FailedConstructionGivesNoObject)
{
    CCountedPtr<TRecycledCountedObjectStore<CTag, int>> store(new TRecycledCountedObjectStore<CTag, int>(1));
    CTag::sFail = true;
    EXPECT_FALSE(store->Acquire(true));
    // The flag is static and would otherwise fail the later Acquire too.
    CTag::sFail = false;
    EXPECT_EQ(store->GetFreeCount(), 0);
    EXPECT_EQ(store->GetLiveCount(), 0);  // the failed object counts no more
    // With an empty pool, false yields nothing, whereas true builds a new object.
    EXPECT_FALSE(store->Acquire(false));
    CRecycledCountedObjectPtr made = store->Acquire(true);
    EXPECT_TRUE(made);
    EXPECT_EQ(store->GetLiveCount(), 1);
}

}  // namespace
