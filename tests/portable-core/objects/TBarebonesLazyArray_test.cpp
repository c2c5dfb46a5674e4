/*
 * Checks growth, removal, failure handling and reference ownership of the lazy array. Most tests
 * use counted pointers with an allocator that can be told to fail, so a lost or doubled reference
 * shows in the live count or in a reference count. Two more element types cover a copy that throws
 * and plain pointers. The fixture resets the allocator switch and checks for leaks after each
 * test.
 */
#include "portable-core/objects/TBarebonesLazyArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"

namespace {

// Counts the objects alive, so a test sees every reference released.
class CLiveCounted : public virtual CCountedObject {
public:
    static inline int sLive = 0;
    explicit CLiveCounted(int value) : mValue(value) { ++sLive; }
    ~CLiveCounted() override { --sLive; }
    int mValue;
};

// malloc that fails while sFail is set.
struct CFailingAllocator {
    static inline bool sFail = false;
    // Only the array's storage fails; elements made with new are not affected by the switch.
    static void* Allocate(size_t bytes) { return sFail ? nullptr : std::malloc(bytes); }
    static void Free(void* block) { std::free(block); }
};

using Ptr = CCountedPtr<CLiveCounted>;
using Array = TBarebonesLazyArray<Ptr, CFailingAllocator>;

class TBarebonesLazyArrayTest : public testing::Test {
protected:
    void TearDown() override
    {
        // The switch is static and would otherwise carry over into the next test.
        CFailingAllocator::sFail = false;
        EXPECT_EQ(CLiveCounted::sLive, 0);
    }

    // Appends elements numbered from 0 again on each call. A failed ASSERT leaves only this
    // helper, not the test that called it.
    static void Fill(Array& array, int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(array.Append(Ptr(new CLiveCounted(i))), 0);
    }
    // Shows a null element as -1, so it cannot be mistaken for the value 0.
    static std::vector<int> Values(const Array& array)
    {
        std::vector<int> values;
        for (int i = 0; i < array.GetCount(); ++i)
            values.push_back(array[i] ? array[i]->mValue : -1);
        return values;
    }
};

TEST_F(TBarebonesLazyArrayTest, GrowsTo16ThenDoublesWithAlignedStorage)
{
    Array array;
    EXPECT_EQ(array.GetCapacity(), 0);
    EXPECT_EQ(array.GetBlock(), nullptr);
    Fill(array, 1);
    EXPECT_EQ(array.GetCapacity(), 16);
    Fill(array, 15);
    EXPECT_EQ(array.GetCapacity(), 16);
    // The 17th element no longer fits into 16 slots, so the capacity doubles to 32.
    Fill(array, 1);
    EXPECT_EQ(array.GetCount(), 17);
    EXPECT_EQ(array.GetCapacity(), 32);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(array.GetItems()) % 16, 0u);
    // Slots between count and capacity may be read and must be null, not leftover memory.
    for (int i = array.GetCount(); i < array.GetCapacity(); ++i)
        EXPECT_FALSE(array[i]) << i;
    EXPECT_EQ(array[16]->GetRefCount(), 1);  // one reference, the array's
}

TEST_F(TBarebonesLazyArrayTest, ResizeSetCountAndRemoveAt)
{
    Array array;
    Fill(array, 3);
    // -1 asks for the next automatic size, here 16 doubled to 32.
    EXPECT_EQ(array.Resize(-1), 0);
    EXPECT_EQ(array.GetCapacity(), 32);
    const void* block = array.GetBlock();
    // Asking for the present capacity keeps the block, so pointers into it stay valid.
    EXPECT_EQ(array.Resize(32), 0);
    EXPECT_EQ(array.GetBlock(), block);
    EXPECT_EQ(Values(array), (std::vector<int>{0, 1, 2}));

    array.RemoveAt(0);
    EXPECT_EQ(Values(array), (std::vector<int>{1, 2}));
    EXPECT_EQ(CLiveCounted::sLive, 2);
    array.RemoveAt(2);  // outside the count: nothing
    array.RemoveAt(-1);
    EXPECT_EQ(array.GetCount(), 2);

    // Releases the elements but keeps the block for reuse.
    EXPECT_EQ(array.SetCount(0), 0);
    EXPECT_EQ(CLiveCounted::sLive, 0);
    EXPECT_EQ(array.GetBlock(), block);
    // An explicit count above the capacity gets exactly that size: 40, not 32 doubled to 64.
    EXPECT_EQ(array.SetCount(40), 0);
    EXPECT_EQ(array.GetCapacity(), 40);
    EXPECT_EQ(array.GetCount(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_FALSE(array[i]);
}

TEST_F(TBarebonesLazyArrayTest, FailedAllocationChangesNothing)
{
    Array array;
    Fill(array, 16);
    const std::vector<int> before = Values(array);
    // Adds a second reference to element 0. A failed Realloc that had copied it or released it
    // would move the count away from 2.
    const Ptr first = array[0];
    CFailingAllocator::sFail = true;
    EXPECT_EQ(array.Realloc(array.GetItems(), array.GetCount(), 64), static_cast<int32_t>(0x8007000E));
    // The object for the refused append dies with its temporary pointer, which is why 16 and not
    // 17 are alive at the end.
    EXPECT_EQ(array.Append(Ptr(new CLiveCounted(99))), static_cast<int32_t>(0x8007000E));
    EXPECT_EQ(array.SetCount(17), static_cast<int32_t>(0x8007000E));
    EXPECT_EQ(array.GetCount(), 16);
    EXPECT_EQ(array.GetCapacity(), 16);
    EXPECT_EQ(Values(array), before);
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_EQ(CLiveCounted::sLive, 16);
}

TEST_F(TBarebonesLazyArrayTest, FreeReleasesEveryReferenceAndTheArrayCanBeUsedAgain)
{
    Array array;
    Fill(array, 20);
    array.SetCount(5);  // the released tail must not be released twice
    EXPECT_EQ(CLiveCounted::sLive, 5);
    array.Free();
    EXPECT_EQ(CLiveCounted::sLive, 0);
    EXPECT_EQ(array.GetItems(), nullptr);
    EXPECT_EQ(array.GetBlock(), nullptr);
    // After Free the array starts over like a new one, with 16 slots.
    Fill(array, 1);
    EXPECT_EQ(array.GetCapacity(), 16);
}

TEST_F(TBarebonesLazyArrayTest, ReallocCopiesAnotherArrayIntoAnEmptyOne)
{
    Array source;
    Fill(source, 3);
    Array copy;
    // The arguments are the source items, how many to copy, and the new capacity. Elements are
    // copied, not moved, so each object ends up with two owners.
    EXPECT_EQ(copy.Realloc(source.GetItems(), source.GetCount(), source.GetCount()), 0);
    EXPECT_EQ(Values(copy), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(source[1]->GetRefCount(), 2);
    EXPECT_EQ(copy[1].get(), source[1].get());
}

// An element whose copy fails with a code on the third copy.
struct CFragile {
    static inline int sCopies = 0;
    static inline int sLive = 0;
    CFragile() { ++sLive; }
    CFragile(const CFragile&)
    {
        // Throws before sLive is raised, since a copy that failed to construct is never destroyed.
        if (++sCopies == 3)
            throw static_cast<int>(0x80004005);
        ++sLive;
    }
    CFragile& operator=(const CFragile&) = default;
    ~CFragile() { --sLive; }
};

TEST_F(TBarebonesLazyArrayTest, FailingElementCopyUnwindsAndAnswersItsCode)
{
    CFragile source[4];
    {
        TBarebonesLazyArray<CFragile> array;
        // Copies one and two succeed and the third throws. The array must destroy those two,
        // answer the thrown code and stay empty: 4 + 2 - 2 leaves the four source elements.
        EXPECT_EQ(array.Realloc(source, 4, 8), static_cast<int32_t>(0x80004005));
        EXPECT_EQ(array.GetCount(), 0);
        EXPECT_EQ(array.GetCapacity(), 0);
        EXPECT_EQ(array.GetBlock(), nullptr);
        EXPECT_EQ(CFragile::sLive, 4);  // the two copies made were destroyed again
    }
    EXPECT_EQ(CFragile::sLive, 4);
}

TEST_F(TBarebonesLazyArrayTest, PlainPointerElements)
{
    int values[3] = {1, 2, 3};
    TBarebonesLazyArray<int*> array;
    for (int& value : values)
        ASSERT_EQ(array.Append(&value), 0);
    // Removing the middle element moves the last one down, so index 1 now holds the address of
    // values[2].
    array.RemoveAt(1);
    ASSERT_EQ(array.GetCount(), 2);
    EXPECT_EQ(array[0], &values[0]);
    EXPECT_EQ(array[1], &values[2]);
    EXPECT_EQ(array.Resize(-1), 0);
    EXPECT_EQ(array[1], &values[2]);
    // Index 2 is past the count; the pointer that stood there before the removal must not remain.
    EXPECT_EQ(array[2], nullptr);
}

}  // namespace
