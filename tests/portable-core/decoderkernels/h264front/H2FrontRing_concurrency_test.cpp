/*
 * Runs a writer thread against the reading main thread and checks each record's number and
 * payload. The writer waits for HasRoom, fills the record and only then calls Advance; the reader
 * waits for Peek, compares and only then calls Release. Both sides yield while they wait.
 */
#include "portable-core/decoderkernels/h264front/H2FrontRing.h"
#include "tests/support/decoderkernels/h264host/CH2HostRingReader.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// A producer and a consumer on two threads: every record arrives whole and
// in order, through many wraps, with short and long records mixed.
TEST(H2FrontRingConcurrency, ConsumerSeesWholeRecordsInOrder)
{
    constexpr int32_t kCapacity = 150;
    constexpr uint32_t kRecords = 20000;
    // A long record may start at slot 149 and run on past the capacity, so the memory goes on for
    // another long record's slots.
    std::vector<uint8_t> slots(size_t(kCapacity + kH2RecordLongSlots) * kH2RecordSlotBytes);
    H2SlotRing ring{slots.data(), kH2RecordSlotBytes, kCapacity, kH2RecordLongSlots, 0, 0, kCapacity};

    std::thread producer([&] {
        for (uint32_t n = 0; n < kRecords; ++n) {
            while (!H2FrontRing::HasRoom(ring))
                std::this_thread::yield();
            auto* mb = reinterpret_cast<H2MacroblockRecord*>(H2FrontRing::Record(ring));
            mb->flags = (n % 5 < 2) ? kH2RecordHasResidual : 0;
            mb->mcCoverage = n;
            if (mb->flags) {
                for (int16_t& v : mb->residual.mCoefficients.mValues)
                    v = int16_t(n);
                mb->residual.mDc.mValues[23] = int16_t(~n);
            }
            H2FrontRing::Advance(ring, H2MacroblockRecord::SlotsFor(mb->flags));
        }
    });

    CH2HostRingReader reader(ring);
    // Mismatches are counted, not asserted, so that the loop drains every record: leaving it early
    // would destroy a thread that is not joined, which ends the program.
    uint32_t bad = 0;
    for (uint32_t n = 0; n < kRecords; ++n) {
        const H2MacroblockRecord* mb;
        while ((mb = reader.Peek()) == nullptr)
            std::this_thread::yield();
        bad += mb->mcCoverage != n;
        bad += (mb->flags != 0) != (n % 5 < 2);
        if (mb->flags)
            bad += mb->residual.mCoefficients.mValues[0] != int16_t(n) ||
                   mb->residual.mCoefficients.mValues[383] != int16_t(n) ||
                   mb->residual.mDc.mValues[23] != int16_t(~n);
        bad += !reader.Release();
    }
    producer.join();
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(reader.Peek(), nullptr);
}

}  // namespace
