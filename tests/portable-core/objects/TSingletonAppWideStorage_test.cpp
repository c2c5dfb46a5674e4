/*
 * Follows the state word of the app-wide singleton through its life: 0 is empty, 1 is locked by
 * the caller that must build the object, and n + 1 means n references. The fixture requires the
 * state to be 0 before and after each of its tests, since the storage is shared by the whole
 * process. The remaining tests cover where a block places its object and what becomes of a block
 * when its variable is destructed.
 */
#include "portable-core/objects/TSingletonAppWideStorage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "tests/portable-core/objects/crossmodule/CrossModuleTestClasses.h"

namespace {

using Storage = TSingletonAppWideStorage<CTestSingleton>;

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Storage::GetState(), 0u);
        CTestSingleton::sFailNext = false;
        // The counters are running totals for the process, so the tests compare against the values
        // noted here.
        mConstructed = CTestSingleton::sConstructed.load();
        mDestroyed = CTestSingleton::sDestroyed.load();
    }
    // Runs after the test body has returned, when its local pointers have already given up their
    // references.
    void TearDown() override { EXPECT_EQ(Storage::GetState(), 0u); }

    int Constructed() const { return CTestSingleton::sConstructed.load() - mConstructed; }
    int Destroyed() const { return CTestSingleton::sDestroyed.load() - mDestroyed; }

    int mConstructed = 0;
    int mDestroyed = 0;
};

TEST_F(SingletonTest, GetterProtocolStepByStep)
{
    CCountedPtr<CTestSingleton> first;
    // On an empty block this returns no object but moves the state from 0 to 1, which obliges the
    // caller to go on and build.
    Storage::TryGet(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(Storage::GetState(), 1u);  // this caller holds the lock

    CGenericConstructionPars pars;
    pars.placement = Storage::GetBlock()->GetObjectPlace();
    Storage::Construct(pars, 5);
    ASSERT_EQ(pars.resultCode, 0u);
    EXPECT_EQ(pars.result, pars.placement);
    // Publishes the finished object: the state goes from 1 to 2, and first receives the first
    // reference.
    Storage::MarkConstructed(first);
    ASSERT_TRUE(first);
    EXPECT_EQ(Storage::GetState(), 2u);

    CCountedPtr<CTestSingleton> second;
    Storage::TryGet(second);
    EXPECT_EQ(second.get(), first.get());
    EXPECT_EQ(Storage::GetState(), 3u);

    first.reset();
    EXPECT_EQ(Storage::GetState(), 2u);
    EXPECT_EQ(Destroyed(), 0);
    // Dropping the last reference takes the state from 2 straight to 0, not to the locked value 1,
    // and destroys the object.
    second.reset();
    EXPECT_EQ(Storage::GetState(), 0u);
    EXPECT_EQ(Constructed(), 1);
    EXPECT_EQ(Destroyed(), 1);
}

TEST_F(SingletonTest, ObjectLivesInTheRegisteredBlock)
{
    CCountedPtr<CTestSingleton> object = Storage::GetOrCreate(1);
    ASSERT_TRUE(object);
    EXPECT_EQ(static_cast<void*>(object.get()), Storage::GetBlock()->GetObjectPlace());
    const CAppVarEntry* entry = Storage::Storage().GetEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->key, "@ST");
    EXPECT_STREQ(entry->signature, "CTestSingleton");
    EXPECT_EQ(Storage::Storage().GetValue(), Storage::GetBlock());
}

TEST_F(SingletonTest, FailedConstructionLeavesBlockEmptyAndRetries)
{
    // The constructor clears this flag as it throws, so the second request succeeds without a
    // reset here. It throws before counting, which keeps Constructed() at 0.
    CTestSingleton::sFailNext = true;
    EXPECT_FALSE(Storage::GetOrCreate(1));
    EXPECT_EQ(Storage::GetState(), 0u);
    EXPECT_EQ(Constructed(), 0);

    CCountedPtr<CTestSingleton> object = Storage::GetOrCreate(2);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->mTag, 2);
    EXPECT_EQ(Constructed(), 1);
    object.reset();
    // Released to empty, the next request builds a new object.
    object = Storage::GetOrCreate(3);
    EXPECT_EQ(object->mTag, 3);
    EXPECT_EQ(Constructed(), 2);
}

struct Dummy {
    double value;
};

// With the start at offset 0, 0 + 35 rounds down to 32; at offset 16, 51 rounds down to 32 as
// well.
TEST(TSingletonStorageBlock, ObjectPlaceIsStartPlus35RoundedDownTo32)
{
    using Block = TSingletonStorageBlock<Dummy>;
    // The 64-byte alignment fixes the start modulo 32, so that the expected places are known; the
    // extra room covers the block that starts 16 bytes in.
    alignas(64) static unsigned char memory[2 * sizeof(Block) + 64];
    Block* at32 = ::new (memory) Block();
    EXPECT_EQ(at32->GetObjectPlace(), static_cast<void*>(memory + 32));
    // The next block overlaps this one, so this one's life must end first.
    at32->~Block();
    Block* at16 = ::new (memory + 16) Block();
    EXPECT_EQ(at16->GetObjectPlace(), static_cast<void*>(memory + 32));  // start + 16
    at16->~Block();
    // The place can lie at most 35 bytes after the start, which happens when start + 35 is itself
    // a multiple of 32; the object must still fit there.
    EXPECT_GE(sizeof(Block), 35 + sizeof(Dummy));
}

TEST(TSingletonStorageBlock, BlockOutlivesItsVariable)
{
    using Block = TSingletonStorageBlock<Dummy>;
    // Covers a block whose object has one reference and a block that is empty.
    for (uint32_t state : {2u, 0u}) {
        SCOPED_TRACE(state);
        Block* block = new Block();
        block->state = state;
        CAppVarDatum datum;
        datum.SetPointer(block);
        CAppVar<Block>::DoDestruct(datum);
        // Still alive: ASan would report these accesses had the block been freed.
        EXPECT_EQ(block->state.load(), state);
        ASSERT_NE(Block::sKeptBlocks.load(), nullptr);
        // The newest block is at the head of the list, so the second pass finds its own block and
        // not the one from the first.
        EXPECT_EQ(Block::sKeptBlocks.load()->block, block);
    }
}

}  // namespace
