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
        EXPECT_EQ(first->GetRefCount(), 2);
        {
            const CCountedPtr<CCell> taken = cell.Take();
            EXPECT_EQ(taken.get(), first.get());
            EXPECT_EQ(first->GetRefCount(), 3);
        }
        cell.Replace(CCountedPtr<CCell>(new CCell));
        EXPECT_EQ(first->GetRefCount(), 1);
        first.reset();
        EXPECT_EQ(CCell::sLive, 1);  // the cell's value
    }
    EXPECT_EQ(CCell::sLive, 0);  // released with the cell
}

}  // namespace
