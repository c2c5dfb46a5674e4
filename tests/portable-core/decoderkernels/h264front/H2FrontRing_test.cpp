/*
 * Checks the ring's index arithmetic on one thread. The first tests set readIndex and writeIndex
 * by hand and look at FreeSlots, HasRoom and Advance one at a time. The later ones put a reader on
 * the same ring, where wrapIndex has to agree with the end of the last record before a wrap.
 */
#include "portable-core/decoderkernels/h264front/H2FrontRing.h"
#include "tests/support/decoderkernels/h264host/CH2HostRingReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A macroblock ring with the margin a record running past `capacity` needs.
struct TestRing {
    // A record starting at the last slot needs 54 more behind it, so 200 slots take memory for
    // 254. Whole records as elements give the alignment the casts need; the division rounds down,
    // and the 2 added make up for it.
    explicit TestRing(int32_t capacity, int32_t minFree = kH2RecordLongSlots)
        : slots(size_t(capacity + kH2RecordLongSlots - 1) * kH2RecordSlotBytes / sizeof(H2MacroblockRecord) + 2)
    {
        ring.base = reinterpret_cast<uint8_t*>(slots.data());
        ring.slotSize = kH2RecordSlotBytes;
        ring.capacity = capacity;
        ring.minFree = minFree;
        ring.readIndex = ring.writeIndex = 0;
        ring.wrapIndex = capacity;
    }
    std::vector<H2MacroblockRecord> slots;
    H2SlotRing ring{};
};

TEST(H2FrontRing, FreeSlots)
{
    struct Case {
        int32_t read, write, free;
    };
    const Case cases[] = {
        {0, 0, 200},      // empty: the whole ring
        {77, 77, 200},    // empty anywhere
        {100, 40, 60},    // writer behind the reader after a wrap
        {40, 100, 140},   // writer ahead
        {0, 199, 1},
    };
    // The expected count is read minus write, plus 200 when that is not positive: 40 - 100 + 200 =
    // 140.
    for (const Case& c : cases) {
        TestRing t(200);
        t.ring.readIndex = c.read;
        t.ring.writeIndex = c.write;
        EXPECT_EQ(H2FrontRing::FreeSlots(t.ring), c.free) << c.read << " " << c.write;
    }
}

TEST(H2FrontRing, RoomKeepsOneSlotFree)
{
    struct Case {
        int32_t free;
        bool room;
    };
    // Exactly minFree free slots are not enough: a 55-slot record would bring
    // writeIndex onto readIndex, and the full ring would read as empty.
    const Case cases[] = {{54, false}, {55, false}, {56, true}, {200, true}};
    for (const Case& c : cases) {
        TestRing t(200);
        t.ring.readIndex = 10;
        // Places the writer so that c.free slots remain before the reader: 56 gives 154, and 200
        // gives 10, the empty ring. Adding 200 keeps the remainder from going negative.
        t.ring.writeIndex = (10 - c.free + 200) % 200;
        EXPECT_EQ(H2FrontRing::HasRoom(t.ring), c.room) << c.free;
    }
    TestRing none(200);
    // The indexes still read as empty here, so only the null base can make HasRoom refuse.
    none.ring.base = nullptr;
    EXPECT_FALSE(H2FrontRing::HasRoom(none.ring));
}

TEST(H2FrontRing, AdvanceWrapsARecordEndingAtOrPastCapacity)
{
    struct Case {
        int32_t write, slots, writeAfter, wrapAfter;
    };
    const Case cases[] = {
        {0, 4, 4, 200},
        {141, 55, 196, 200},
        {145, 55, 0, 200},  // ends exactly at capacity
        {196, 4, 0, 200},
        {190, 55, 0, 245},  // runs into the margin
    };
    for (const Case& c : cases) {
        TestRing t(200);
        // Rows that do not wrap must leave this value alone; 190 + 55 replaces it with 245, past
        // the capacity.
        t.ring.wrapIndex = 200;
        t.ring.readIndex = 100;
        t.ring.writeIndex = c.write;
        H2FrontRing::Advance(t.ring, c.slots);
        EXPECT_EQ(t.ring.writeIndex, c.writeAfter) << c.write;
        EXPECT_EQ(t.ring.wrapIndex, c.wrapAfter) << c.write;
    }
}

TEST(H2FrontRing, ReaderFollowsTheWriterThroughWraps)
{
    TestRing t(130);
    CH2HostRingReader reader(t.ring);
    EXPECT_EQ(reader.Peek(), nullptr);
    EXPECT_FALSE(reader.Release());
    uint32_t written = 0, read = 0;
    for (int round = 0; round < 40; ++round) {
        // Stops with 55 or fewer of the 130 slots free, so at least 75 are taken when the draining
        // starts.
        while (H2FrontRing::HasRoom(t.ring)) {
            auto* mb = reinterpret_cast<H2MacroblockRecord*>(H2FrontRing::Record(t.ring));
            mb->flags = (written % 3 == 0) ? kH2RecordHasResidual : 0;
            mb->mcCoverage = written;
            if (mb->flags)
                mb->residual.mDc.mValues[23] = int16_t(written);
            H2FrontRing::Advance(t.ring, H2MacroblockRecord::SlotsFor(mb->flags));
            ++written;
        }
        // Drain part of the ring, so that the writer wraps at varying places.
        for (int n = 0; n < 1 + round % 3; ++n) {
            const H2MacroblockRecord* mb = reader.Peek();
            ASSERT_NE(mb, nullptr);
            EXPECT_EQ(mb->mcCoverage, read);
            if (mb->flags) {
                EXPECT_EQ(mb->residual.mDc.mValues[23], int16_t(read));
            }
            ASSERT_TRUE(reader.Release());
            ++read;
        }
    }
    // The rounds leave records behind; draining them lets the totals be compared.
    while (const H2MacroblockRecord* mb = reader.Peek()) {
        EXPECT_EQ(mb->mcCoverage, read);
        ASSERT_TRUE(reader.Release());
        ++read;
    }
    EXPECT_EQ(read, written);
    EXPECT_EQ(reader.Count(), int64_t(written));
}

TEST(H2FrontRing, ReaderRefusesARecordThatDisagreesWithWrapIndex)
{
    TestRing t(200);
    // These indexes describe a record that fills slots 190 to 199, while its flags make it end at
    // 245. Release has to fail without moving readIndex.
    t.ring.readIndex = 190;
    t.ring.writeIndex = 0;
    t.ring.wrapIndex = 200;  // but the record there is 55 slots long
    reinterpret_cast<H2MacroblockRecord*>(t.ring.base + 190 * kH2RecordSlotBytes)->flags = kH2RecordHasResidual;
    CH2HostRingReader reader(t.ring);
    EXPECT_FALSE(reader.Release());
    EXPECT_EQ(t.ring.readIndex, 190);
}

}  // namespace
