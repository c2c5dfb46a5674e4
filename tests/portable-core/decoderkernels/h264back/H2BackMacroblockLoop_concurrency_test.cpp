#include "H2BackRingRig.h"

#include "portable-core/decoderkernels/h264back/H2BackMacroblockLoop.h"
#include "portable-core/decoderkernels/h264back/H2_BACK.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 10;

// The consumer's step: checks that each macroblock arrives in order, placed
// by its address, with its own record and first motion record.
struct Checker {
    static constexpr bool kInter = true;
    int expected = 0;
    int failures = 0;
    void operator()(H2BackParams*, const H2BackMbRecord* record, const H2BackMotionRecord* motion,
                    const H2BackMbPosition& at)
    {
        const bool inter = (record->flags & kH2BackMbIntra) == 0;
        if (at.mbAddr != expected || record->intraModes[0] != uint8_t(expected) ||
            at.column != expected % kWidth || at.mbRow != expected / kWidth ||
            (inter && motion->mLumaWord != uint32_t(uint8_t(expected))))
            ++failures;
        ++expected;
    }
};

// A producer thread publishes macroblocks of every kind into small rings
// (both wrap many times) while the consumer keeps calling the loop, resuming
// at each stop. Every macroblock arrives once, in order, with its own record
// and its own first motion record.
TEST(H2BackMacroblockLoopConcurrencyTest, ProducerPublishingWhileTheKernelConsumes)
{
    constexpr int kMacroblocks = 3000;
    H2BackRingRig rig(160, 80, kWidth, kMacroblocks / kWidth + 1);
    H2BackParams& p = rig.Params();
    p.endMbAddr = kMacroblocks;

    auto kind = [](int addr) -> uint32_t {
        switch (addr % 5) {
        case 0: return kH2BackMbIntra;
        case 1: return kH2BackMbIntra | kH2BackMbResidual;
        case 2: return kH2BackMbResidual;
        default: return 0;
        }
    };
    auto motionCount = [](int addr) { return addr % 5 >= 2 ? 1 + addr % 7 : 0; };

    std::atomic<bool> stop{false};
    std::thread producer([&] {
        for (int addr = 0; addr < kMacroblocks && !stop.load(std::memory_order_relaxed); ++addr) {
            while (!rig.HasRoom()) {
                if (stop.load(std::memory_order_relaxed))
                    return;
                std::this_thread::yield();
            }
            const int motion = motionCount(addr);
            rig.Publish(kind(addr), motion - motion / 2, motion / 2, uint8_t(addr), motion > 2 ? 1 : 0);
        }
    });

    Checker checker;

    int32_t addr = 0;
    while (addr < kMacroblocks && checker.failures == 0) {
        p.startMbAddr = addr;
        p.ringEmpty = 0;
        addr = H2BackRunMacroblocks<false>(&p, checker);
        if (p.ringEmpty)
            std::this_thread::yield();
    }
    stop.store(true, std::memory_order_relaxed);
    producer.join();
    EXPECT_EQ(checker.failures, 0);
    EXPECT_EQ(checker.expected, kMacroblocks);
    EXPECT_EQ(addr, kMacroblocks);
}

}  // namespace
