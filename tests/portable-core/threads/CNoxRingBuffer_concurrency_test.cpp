#include "portable-core/threads/CNoxRingBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// One writer that waits for room and one reader: every byte arrives once, in order.
TEST(CNoxRingBufferConcurrency, WriterAndReaderPassAStreamIntact)
{
    CNoxRingBuffer ring("stream");
    ASSERT_TRUE(ring.Allocate(1000));
    constexpr int kTotal = 200000;
    std::atomic<bool> sawOverrun{false};

    std::thread writer([&] {
        std::vector<uint8_t> block;
        int next = 0;
        int blockSize = 1;
        while (next < kTotal) {
            const int length = std::min(blockSize, kTotal - next);
            if (ring.GetFreeSpace() < length) {
                std::this_thread::yield();
                continue;
            }
            block.resize(static_cast<size_t>(length));
            for (int i = 0; i < length; ++i)
                block[static_cast<size_t>(i)] = static_cast<uint8_t>(next + i);
            bool overrun = false;
            ring.Write(block.data(), length, &overrun, true);
            if (overrun)
                sawOverrun = true;
            next += length;
            blockSize = blockSize % 333 + 7;
        }
    });

    int received = 0;
    bool intact = true;
    std::vector<uint8_t> out(512);
    int readSize = 1;
    while (received < kTotal) {
        const int n = ring.Read(out.data(), readSize, false);
        for (int i = 0; i < n; ++i)
            intact = intact && out[static_cast<size_t>(i)] == static_cast<uint8_t>(received + i);
        received += n;
        readSize = readSize % 500 + 11;
        if (n == 0)
            std::this_thread::yield();
    }
    writer.join();
    EXPECT_TRUE(intact);
    EXPECT_FALSE(sawOverrun);
    EXPECT_EQ(ring.GetFill(), 0);
}
