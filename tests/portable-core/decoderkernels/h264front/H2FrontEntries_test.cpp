#include "portable-core/decoderkernels/h264common/H2MacroblockRecord.h"
#include "portable-core/decoderkernels/h264front/H2_FRONT.h"
#include "tests/support/decoderkernels/h264host/CH2HostFrontTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace {

using Entry = int32_t (*)(H2KernelContext*);

// One slice's context over a small picture, with a macroblock ring and the
// neighbour arrays set to not available as a host sets them at slice start.
class H2FrontEntries : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 4, kHeight = 3, kCapacity = 200;

    void SetUp() override
    {
        std::memset(&context, 0, sizeof(context));
        slots.resize(size_t(kCapacity + kH2RecordLongSlots) * kH2RecordSlotBytes);
        next.resize(kWidth * kHeight);
        std::iota(next.begin(), next.end(), 1);
        data.assign(64, 0);
        reader = {data.data(), 0, 8 * 16};
        topCounts.assign(8 * kWidth * 2, 0x40);
        topModes.assign(4 * (kWidth + 1) * 2, 0x40);
        topSummaries.assign((kWidth + 1) * 2, 4);
        info.resize(size_t((kHeight + 1) * (kWidth + 1)));
        queue.mbRing = {slots.data(), kH2RecordSlotBytes, kCapacity, kH2RecordLongSlots, 0, 0, kCapacity};
        queue.nextMbAddr = next.data();
        picture = {0, info.data(), planes};
        context.topCoeffCounts = topCounts.data();
        context.topIntraModes = topModes.data();
        context.topMbSummary = topSummaries.data();
        context.leftCache = &leftCache;
        static const CH2HostFrontTables tables;
        context.tables = &tables.Tables();
        context.bitReader = &reader;
        context.queue = &queue;
        context.picture = &picture;
        context.picWidthInMbs = kWidth;
        context.picHeightInMbs = kHeight;
        context.endMbAddr = kWidth * kHeight;
        context.lastMbColumn = kWidth + 1;
        context.qpY = 26;
        context.mbInfoStride = kWidth + 1;
        context.pendingSkipRun = -1;
        context.mbAddr = 5;
        context.result = 0x12345678;
    }

    // Leaves `free` free slots in front of the writer.
    void SetFree(int32_t free)
    {
        queue.mbRing.readIndex = 20;
        queue.mbRing.writeIndex = (20 - free + kCapacity) % kCapacity;
    }

    H2KernelContext context;
    std::vector<uint8_t> slots, data, topCounts, topModes;
    std::vector<uint16_t> topSummaries;
    std::vector<int32_t> next;
    std::vector<H2MbInfo> info;
    H2BitReader reader{};
    H2MacroblockQueue queue{};
    H2PictureRecord picture{};
    H2PlaneSet planes[3]{};
    H2MbWork leftCache{};
};

// The room test comes before anything is read: a stop for room returns the
// address of the macroblock not started, with queueFull 1.
TEST_F(H2FrontEntries, StopsForRoomBeforeTheFirstMacroblock)
{
    for (Entry entry : {H2FrontRunCavlcI, H2FrontRunCavlcIMbaff}) {
        for (int32_t free : {kH2RecordLongSlots - 1, kH2RecordLongSlots}) {
            SetUp();
            SetFree(free);
            const int32_t writeBefore = queue.mbRing.writeIndex;
            EXPECT_EQ(entry(&context), 5) << free;
            EXPECT_EQ(context.result, 5u);
            EXPECT_EQ(context.queueFull, 1);
            EXPECT_EQ(queue.mbRing.writeIndex, writeBefore);
            EXPECT_EQ(reader.mBitPos, 0);
            EXPECT_EQ(picture.mbCount, 0);
        }
    }
}

// The first macroblock of a call starts a row when lastMbColumn lies above
// every column: its left neighbours read as not available, whatever the
// left cache held.
TEST_F(H2FrontEntries, ARowStartMarksTheLeftNeighboursNotAvailable)
{
    for (int32_t last : {kWidth + 1, 1}) {
        SetUp();
        std::memset(&leftCache, 0x11, sizeof(leftCache));
        for (uint16_t& summary : context.neighbourSummaries)
            summary = 0x0102;
        context.lastMbColumn = last;
        H2FrontRunCavlcI(&context);
        const bool reset = last > 2;  // address 5 is column 1
        EXPECT_EQ(context.lastMbColumn, 2);
        EXPECT_EQ(leftCache.mLeftCoeffCounts[0], reset ? 0x40 : 0x11) << last;
        EXPECT_EQ(leftCache.mLeftCoeffCounts[13], reset ? 0x40 : 0x11);
        EXPECT_EQ(leftCache.mLeftIntraModes[7], reset ? 0x40 : 0x11);
        EXPECT_EQ(context.neighbourSummaries[2], reset ? 4 : 0x0102);
    }
}

TEST_F(H2FrontEntries, AnEndedSliceStopsNormally)
{
    data[0] = 0x80;
    reader.mBitLimit = 8;
    EXPECT_EQ(H2FrontRunCavlcI(&context), 5);
    EXPECT_EQ(context.queueFull, 0);
    EXPECT_EQ(queue.mbRing.writeIndex, 0);
}

TEST_F(H2FrontEntries, DamagedFirstMacroblockLeavesTheRing)
{
    struct Case {
        const char* what;
        int32_t bitPos, bitLimit;
    };
    // 32 zero bits are no mb_type; a macroblock starting past the end of
    // the data reads beyond the slice.
    const Case cases[] = {{"no code", 0, 128}, {"past the end", 136, 128}};
    for (const Case& c : cases) {
        SetUp();
        SetFree(120);
        reader.mBitPos = c.bitPos;
        reader.mBitLimit = c.bitLimit;
        const int32_t writeBefore = queue.mbRing.writeIndex;
        EXPECT_EQ(H2FrontRunCavlcI(&context), ~5) << c.what;
        EXPECT_EQ(context.result, uint32_t(~5));
        EXPECT_EQ(queue.mbRing.writeIndex, writeBefore);
        EXPECT_EQ(context.queueFull, 0);
        EXPECT_EQ(picture.mbCount, 0);
    }
}

}  // namespace
