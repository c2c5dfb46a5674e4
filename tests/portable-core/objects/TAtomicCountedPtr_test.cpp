/*
 * Follows reference counts while values go into and out of a TAtomicCountedPtr, on a single
 * thread. Take hands out an extra reference, Replace swaps without a condition, and ReplaceIf
 * swaps only if the cell holds the expected pointer. The live count of the element class shows
 * that the cell releases what it still holds when it is destroyed.
 */
#include "portable-core/objects/TAtomicCountedPtr.h"

#include <gtest/gtest.h>

#include "portable-core/objects/CCountedObject.h"

namespace {

class CCell : public virtual CCountedObject {
public:
    static inline int sLive = 0;
    CCell() { ++sLive; }
    ~CCell() override { --sLive; }
};

TEST(TAtomicCountedPtr, TakeAddsAReferenceAndReplaceReleasesTheOldValue)
{
    {
        TAtomicCountedPtr<CCell> cell;
        EXPECT_TRUE(cell.IsNull());
        EXPECT_FALSE(cell.Take());

        CCountedPtr<CCell> first(new CCell);
        cell.Replace(first);
        // One reference is held by first and one by the cell; Replace copied the pointer and left
        // the caller's in place.
        EXPECT_EQ(first->GetRefCount(), 2);
        {
            const CCountedPtr<CCell> taken = cell.Take();
            EXPECT_EQ(taken.get(), first.get());
            EXPECT_EQ(first->GetRefCount(), 3);
        }
        // The temporary is gone after this statement, which leaves the cell as the only owner of
        // the new object.
        cell.Replace(CCountedPtr<CCell>(new CCell));
        EXPECT_EQ(first->GetRefCount(), 1);
        first.reset();
        EXPECT_EQ(CCell::sLive, 1);  // the cell's value
    }
    EXPECT_EQ(CCell::sLive, 0);  // released with the cell
}

TEST(TAtomicCountedPtr, ReplaceIfSwapsOnlyTheExpectedValue)
{
    {
        TAtomicCountedPtr<CCell> cell;
        CCountedPtr<CCell> first(new CCell);
        // An expected null means "store only if the cell is empty".
        EXPECT_TRUE(cell.ReplaceIf(nullptr, first));
        EXPECT_EQ(first, nullptr);  // its reference went to the cell

        CCountedPtr<CCell> second(new CCell);
        EXPECT_FALSE(cell.ReplaceIf(nullptr, second));
        ASSERT_NE(second, nullptr);  // refused: the caller keeps it
        EXPECT_EQ(second->GetRefCount(), 1);

        const CCountedPtr<CCell> held = cell.Take();
        EXPECT_EQ(held->GetRefCount(), 2);
        // Because held keeps the old object alive, its address cannot be reused by another object
        // while it serves as the expected value.
        EXPECT_TRUE(cell.ReplaceIf(held.get(), second));
        EXPECT_EQ(held->GetRefCount(), 1);  // the cell let go of the old value
        EXPECT_EQ(CCell::sLive, 2);
    }
    EXPECT_EQ(CCell::sLive, 0);
}

}  // namespace
