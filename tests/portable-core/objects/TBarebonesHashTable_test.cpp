/*
 * Checks the hash table on one thread: when it grows, how it compares keys and which references it
 * holds. Insert answers whether it replaced a value, and Find hands back a counted pointer.
 * Reference counts and a static live count show when the table, or a block it retired while
 * growing, lets go of a value.
 */
#include "portable-core/objects/TBarebonesHashTable.h"

#include <gtest/gtest.h>

#include <vector>

#include "portable-core/base/NoxHash.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CHashRecordKeyTraits.h"

namespace {

class CEntry : public virtual CCountedObject {
public:
    static inline int sLive = 0;
    explicit CEntry(int value) : mValue(value) { ++sLive; }
    ~CEntry() override { --sLive; }
    int mValue;
};

using Table = TBarebonesHashTable<NoxHash128State, CEntry, CHashRecordKeyTraits>;

// Mixes one number into a zeroed state, so equal numbers give equal keys and a lookup can rebuild
// its key.
NoxHash128State Key(uint32_t n)
{
    NoxHash128State key{{0, 0, 0, 0}, 0, 1};
    HashMixWord(key, n, 33);
    return key;
}

class TBarebonesHashTableTest : public testing::Test {
protected:
    // Runs after the locals of the test body are destroyed, so an entry still alive here has
    // leaked.
    void TearDown() override { EXPECT_EQ(CEntry::sLive, 0); }
};

TEST_F(TBarebonesHashTableTest, The155thKeyOfA1543BucketTableGrowsItTo6151)
{
    // Declared outside the table's scope so that the reference counts can be read after the table
    // is gone.
    std::vector<CCountedPtr<CEntry>> values;
    {
        Table table(1000);
        EXPECT_EQ(table.GetCapacity(), 1543);
        // A tenth of the buckets, rounded down: 1543 / 10 gives 154.
        EXPECT_EQ(table.GetLimit(), 154);
        for (uint32_t n = 1; n <= 155; ++n) {
            values.emplace_back(new CEntry(static_cast<int>(n)));
            EXPECT_FALSE(table.Insert(Key(n), values.back().get()));
            // The 154th key still fits the limit; inserting the 155th is what makes the table
            // grow.
            EXPECT_EQ(table.GetCapacity(), n <= 154 ? 1543 : 6151) << n;
        }
        EXPECT_EQ(table.GetCount(), 155);
        for (uint32_t n = 1; n <= 155; ++n)
            EXPECT_EQ(table.Find(Key(n)).get(), values[n - 1].get()) << n;
        EXPECT_FALSE(table.Find(Key(1000)));
    }
    for (const CCountedPtr<CEntry>& value : values)
        EXPECT_EQ(value->GetRefCount(), 1);  // the table let go of all
}

TEST_F(TBarebonesHashTableTest, InsertingAPresentKeyReplacesItsValue)
{
    Table table(2000);
    EXPECT_EQ(table.GetCapacity(), 3079);
    const CCountedPtr<CEntry> first(new CEntry(1));
    const CCountedPtr<CEntry> second(new CEntry(2));
    EXPECT_FALSE(table.Insert(Key(7), first.get()));
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_TRUE(table.Insert(Key(7), second.get()));
    EXPECT_EQ(table.GetCount(), 1);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(table.Find(Key(7)).get(), second.get());
}

TEST_F(TBarebonesHashTableTest, KeysThatDifferOnlyInPositionOrMixerAreEqual)
{
    Table table(10);
    const CCountedPtr<CEntry> value(new CEntry(1));
    NoxHash128State key = Key(5);
    table.Insert(key, value.get());
    // Both fields surely change: 17 is added to one, and the other has bits flipped by a nonzero
    // mask. Only the hash words are left equal.
    key.bitPosition += 17;
    key.mixer ^= 0x5A5A;
    EXPECT_EQ(table.Find(key).get(), value.get());
    EXPECT_TRUE(table.Insert(key, value.get()));
    EXPECT_EQ(table.GetCount(), 1);
}

TEST_F(TBarebonesHashTableTest, AnEmptyKeyIsNeverStored)
{
    Table table(10);
    const CCountedPtr<CEntry> value(new CEntry(1));
    // The four zero words make the key empty, although position and mixer are not zero. Insert
    // answers false as it does for a new key, so only the count and the reference count show that
    // nothing was stored.
    const NoxHash128State empty{{0, 0, 0, 0}, 3, 9};
    EXPECT_FALSE(table.Insert(empty, value.get()));
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_FALSE(table.Find(empty));
    EXPECT_EQ(value->GetRefCount(), 1);
}

TEST_F(TBarebonesHashTableTest, RetiredBlocksLetGoOfTheirValuesAtTheGrowthAfterNext)
{
    const CCountedPtr<CEntry> value(new CEntry(1));
    Table table(10);
    table.Insert(Key(3), value.get());
    table.Grow(100);
    EXPECT_EQ(value->GetRefCount(), 3);  // ours, the current and the retired block's
    table.Grow(1000);
    // If the first block still held its value, the count would be 4 here and 5 after the next
    // growth.
    EXPECT_EQ(value->GetRefCount(), 3);
    table.Grow(10000);
    EXPECT_EQ(value->GetRefCount(), 3);
    EXPECT_EQ(table.Find(Key(3)).get(), value.get());
}

}  // namespace
