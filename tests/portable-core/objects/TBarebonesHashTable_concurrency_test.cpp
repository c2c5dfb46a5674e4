#include "portable-core/objects/TBarebonesHashTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "portable-core/base/NoxHash.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CHashRecordKeyTraits.h"

namespace {

// A value that knows its key and round and counts the values alive; a value
// read after its release would show up as a bad key under ASan or TSan.
class CRecord : public virtual CCountedObject {
public:
    static inline std::atomic<int> sLive{0};
    CRecord(uint32_t key, int round) : mKey(key), mRound(round) { sLive.fetch_add(1); }
    ~CRecord() override { sLive.fetch_sub(1); }
    const uint32_t mKey;
    const int mRound;
};

using Table = TBarebonesHashTable<NoxHash128State, CRecord, CHashRecordKeyTraits>;

NoxHash128State Key(uint32_t n)
{
    NoxHash128State key{{0, 0, 0, 0}, 0, 1};
    HashMixWord(key, n, 33);
    return key;
}

// Eight threads insert their own keys twice (a new value each round) and
// look up every thread's keys meanwhile, while the table grows from 1543 to
// 6151 and 24593 buckets.
TEST(TBarebonesHashTableConcurrency, FindAndInsertThroughTwoGrowths)
{
    constexpr int kThreads = 8;
    constexpr uint32_t kKeysPerThread = 160;  // 1280 keys: past 154 and 615 entries
    constexpr int kRounds = 2;
    {
        Table table(1000);
        ASSERT_EQ(table.GetCapacity(), 1543);
        std::atomic<int> ready{0};
        std::atomic<int> badReads{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                ready.fetch_add(1);
                while (ready.load() < kThreads) {
                }
                for (int round = 0; round < kRounds; ++round) {
                    for (uint32_t i = 0; i < kKeysPerThread; ++i) {
                        const uint32_t key = static_cast<uint32_t>(t) * kKeysPerThread + i + 1;
                        const CCountedPtr<CRecord> value(new CRecord(key, round));
                        const bool replaced = table.Insert(Key(key), value.get());
                        if (replaced != (round > 0))
                            badReads.fetch_add(1);
                        // Probe another thread's keys, present or not yet.
                        const uint32_t other = static_cast<uint32_t>((t + 1) % kThreads) * kKeysPerThread + i + 1;
                        if (const CCountedPtr<CRecord> found = table.Find(Key(other)))
                            if (found->mKey != other)
                                badReads.fetch_add(1);
                        const CCountedPtr<CRecord> mine = table.Find(Key(key));
                        if (!mine || mine->mKey != key || mine->mRound != round)
                            badReads.fetch_add(1);
                    }
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();

        EXPECT_EQ(badReads.load(), 0);
        EXPECT_EQ(table.GetCapacity(), 24593);
        EXPECT_EQ(table.GetCount(), kThreads * static_cast<int>(kKeysPerThread));
        for (uint32_t key = 1; key <= kThreads * kKeysPerThread; ++key) {
            const CCountedPtr<CRecord> found = table.Find(Key(key));
            ASSERT_TRUE(found) << key;
            EXPECT_EQ(found->mKey, key);
            EXPECT_EQ(found->mRound, kRounds - 1);
        }
    }
    EXPECT_EQ(CRecord::sLive.load(), 0);  // nothing leaked
}

}  // namespace
