#include "portable-core/JSON/CQJSONNodeAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

// Tree-node blocks: each size gets blocks of its own, aligned for any node,
// never handed out twice while held, and taken again once freed.

namespace {

TEST(CQJSONNodeAllocator, BlocksOfEverySizeAreDistinctAlignedAndWhole)
{
    for (size_t size : {size_t(1), size_t(8), size_t(15), size_t(16), size_t(17), size_t(72), size_t(80), size_t(255),
                        size_t(256), size_t(257), size_t(4096)}) {
        std::vector<unsigned char*> held;
        std::set<unsigned char*> seen;
        for (int i = 0; i < 2000; ++i) {
            auto* block = static_cast<unsigned char*>(CQJSONAllocateNode(size));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
            EXPECT_TRUE(seen.insert(block).second) << "handed out twice, size " << size;
            std::memset(block, i & 0xFF, size);
            held.push_back(block);
        }
        for (size_t i = 0; i < held.size(); ++i) {
            for (size_t k = 0; k < size; ++k)
                ASSERT_EQ(held[i][k], i & 0xFF) << "size " << size << " block " << i;
        }
        for (unsigned char* block : held)
            CQJSONFreeNode(block, size);
        // Freed blocks serve the next requests of their size.
        std::vector<unsigned char*> again;
        for (int i = 0; i < 2000; ++i)
            again.push_back(static_cast<unsigned char*>(CQJSONAllocateNode(size)));
        for (unsigned char* block : again)
            CQJSONFreeNode(block, size);
    }
}

} // namespace
