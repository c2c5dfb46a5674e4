// The scanners keep no state: threads searching one buffer at once each get
// the results a single thread gets.
#include "portable-core/decoderkernels/syncsearch/UFASTSYNCSEARCH.h"

#include "tests/support/decoderkernels/CKernelGuardedBuffer.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace {

using Scan = const uint8_t* (*)(const uint8_t*, int32_t, uint32_t);
const Scan kScanners[] = {SyncSearchStartCode, SyncSearchStartCodeOrEscape, SyncSearchEscapable,
                          SyncSearchPattern3, SyncSearchPattern4};

// The first match of every scanner from every block of the buffer.
std::vector<const uint8_t*> Results(const CKernelGuardedBuffer& buffer, int32_t blocks)
{
    std::vector<const uint8_t*> results;
    for (const Scan scan : kScanners)
        for (int32_t b = 0; b < blocks; ++b)
            results.push_back(scan(buffer.Data() + b * 32, blocks - b, 0x000001));
    return results;
}

TEST(SyncSearchConcurrency, ThreadsOnOneBufferGetTheSingleThreadResults)
{
    constexpr int32_t kBlocks = 256;
    CKernelGuardedBuffer buffer(kBlocks * 32 + 16);
    std::mt19937 random(30105);
    for (uint8_t& byte : buffer.Bytes())
        byte = random() % 4 == 0 ? uint8_t(random() % 4) : uint8_t(random());
    const std::vector<const uint8_t*> expected = Results(buffer, kBlocks);

    // Each thread counts the rounds whose results differ.
    std::vector<int> differing(4, 0);
    std::vector<std::thread> threads;
    for (int& count : differing)
        threads.emplace_back([&buffer, &expected, &count] {
            for (int round = 0; round < 20; ++round)
                count += Results(buffer, kBlocks) != expected ? 1 : 0;
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int count : differing)
        EXPECT_EQ(count, 0);
}

} // namespace
