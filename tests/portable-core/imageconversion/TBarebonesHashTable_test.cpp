/*
 * Checks lookup, replacement, growth and reference counting of a hash table from filter specs to
 * counted coefficient tables. A stored value is itself a spec and can serve as its own key.
 * Growing moves the entries to a new block but keeps the previous one with its references, which
 * is why the counts run one higher after a growth.
 */
#include "portable-core/objects/TBarebonesHashTable.h"

#include <gtest/gtest.h>

#include <vector>

#include "portable-core/imageconversion/CResamplingFilterSpec.h"
#include "portable-core/imageconversion/TResamplingFilterCoefficients.h"
#include "portable-core/imageconversion/TSpeccedConstant.h"

namespace {

using Constant = TSpeccedConstant<TResamplingFilterCoefficients<float>>;
using Table = TBarebonesHashTable<CResamplingFilterSpec, Constant>;

// Two calls with the same phases give equal specs in distinct objects, which is how replacement is
// told from a repeated insert.
CCountedPtr<Constant> Make(int phases) { return CCountedPtr<Constant>(new Constant({&HannWindow, phases, 1, 2})); }

TEST(TBarebonesHashTable, NewTableHas389SlotsAndALimitOf38)
{
    const Table table(200);
    // The 200 asked for becomes 389 slots. The limit is a tenth, rounded down: 38 here and 76 for
    // 769.
    EXPECT_EQ(table.GetCapacity(), 389);
    EXPECT_EQ(table.GetLimit(), 38);
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_FALSE(table.Find({&HannWindow, 1, 1, 2}));
}

TEST(TBarebonesHashTable, InsertFillsThenReplaces)
{
    Table table(200);
    const CCountedPtr<Constant> first = Make(3);
    const CCountedPtr<Constant> second = Make(3);
    const CResamplingFilterSpec key = *first;
    // The result tells whether the key already had a value.
    EXPECT_FALSE(table.Insert(key, first.get()));
    EXPECT_EQ(table.Find(key).get(), first.get());
    EXPECT_EQ(first->GetRefCount(), 2);  // ours and the table's
    EXPECT_TRUE(table.Insert(key, second.get()));
    EXPECT_EQ(table.Find(key).get(), second.get());
    EXPECT_EQ(first->GetRefCount(), 1);  // the table let go of the replaced value
    EXPECT_EQ(table.GetCount(), 1);
}

TEST(TBarebonesHashTable, The39thSpecGrowsTo769SlotsAndEverySpecStaysFound)
{
    Table table(200);
    std::vector<CCountedPtr<Constant>> values;
    for (int phases = 1; phases <= 39; ++phases) {
        values.push_back(Make(phases));
        table.Insert(*values.back(), values.back().get());
        EXPECT_EQ(table.GetCapacity(), phases <= 38 ? 389 : 769) << phases;
    }
    EXPECT_EQ(table.GetLimit(), 76);
    EXPECT_EQ(table.GetCount(), 39);
    for (const CCountedPtr<Constant>& value : values)
        EXPECT_EQ(table.Find(*value).get(), value.get());
    // The replaced block still holds its references until the next growth.
    EXPECT_EQ(values.front()->GetRefCount(), 3);
    // The count stays 3 (ours, the current block and the one before it) because the oldest block
    // lets go as the newest takes its reference.
    table.Grow(1000);
    EXPECT_EQ(values.front()->GetRefCount(), 3);
    table.Grow(1000);
    EXPECT_EQ(values.front()->GetRefCount(), 3);
    for (const CCountedPtr<Constant>& value : values)
        EXPECT_EQ(table.Find(*value).get(), value.get());
}

TEST(TBarebonesHashTable, DestructionReleasesEveryValue)
{
    const CCountedPtr<Constant> value = Make(4);
    {
        Table table(10);
        table.Insert(*value, value.get());
        table.Grow(100);
        // Ours, the new block's and the replaced block's; the destructor has to release the last
        // two.
        EXPECT_EQ(value->GetRefCount(), 3);
    }
    EXPECT_EQ(value->GetRefCount(), 1);
}

}  // namespace
