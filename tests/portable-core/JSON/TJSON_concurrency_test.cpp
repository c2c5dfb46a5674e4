#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "portable-core/JSON/TJSON.h"

namespace {

TEST(TJSONConcurrencyTest, WrappersShareNodesAcrossThreads)
{
    TJSON shared("{\"a\":[1,2,3],\"b\":\"text\"}");
    const int before = shared.GetNode()->GetRefCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                TJSON copy = shared;
                TJSON member = copy.GetMember("a");
                TJSON again = member;
                EXPECT_EQ(again.GetCount(), 3);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(shared.GetNode()->GetRefCount(), before);
    EXPECT_EQ(shared.GetMember("a").GetNode()->GetRefCount(), 2);
}

} // namespace
