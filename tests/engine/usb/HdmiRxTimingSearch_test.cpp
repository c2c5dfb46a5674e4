#include "engine/usb/chip/HdmiRxTimingSearch.h"

#include "SimulatedChipBoard.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct SearchCase {
    const char* name;
    int32_t lines;
    int32_t rate;
    int32_t polarity;
    int32_t syncWidth;
    int32_t mode;
    int32_t interlace;
    uint32_t result;
};

TEST(HdmiRxTimingSearchTest, TvRowsByLinesRateSyncAndPolarity)
{
    const SearchCase cases[] = {
        {"480p", 525, 60, 0, 6, kHdmiRxMatchExact, 0, 6},
        {"1080p60 needs its polarity in the first pass", 1125, 60, 3, 5, kHdmiRxMatchExact, 0, 21},
        {"a wrong polarity matches in the second pass", 1125, 60, 0, 5, kHdmiRxMatchExact, 0, 21},
        {"a rate 1 Hz off matches in the second pass", 1125, 61, 3, 5, kHdmiRxMatchExact, 0, 21},
        {"1080i60 within one line and sync width", 563, 60, 3, 4, kHdmiRxMatchExact, 1, 14},
        // 1120 + 11 hits row 20 and 1120 + 5 row 21: the last wins, counted.
        {"lines plus the row's sync width", 1120, 60, 3, 0, kHdmiRxMatchLinesPlusSync, 0,
         kHdmiRxSeveralMatches | (2u << 16) | 21},
        {"no row", 1000, 60, 3, 5, kHdmiRxMatchExact, 0, kHdmiRxNoTimingMatch},
        {"720p60 rows 11 (756 - 11) and 12 (750 - 5)", 745, 60, 3, 0, kHdmiRxMatchLinesPlusSync, 0,
         kHdmiRxSeveralMatches | (2u << 16) | 12},
        {"720p at 29 finds only the 30 Hz row in the second pass", 750, 29, 3, 5, kHdmiRxMatchSyncMeasured, 0, 8},
        {"720p at 24 exactly, before the tolerant pass", 750, 24, 0, 5, kHdmiRxMatchSyncMeasured, 0, 10},
    };
    for (const SearchCase& c : cases) {
        EXPECT_EQ(HdmiRx_SearchTimingTable(HdmiRxTvTimings, kHdmiRxTvTimingCount, c.lines, c.rate, c.polarity,
                                           c.syncWidth, c.mode, c.interlace),
                  c.result)
            << c.name;
    }
}

TEST(HdmiRxTimingSearchTest, PcTableTellingRowsAndSearches)
{
    struct RowCase {
        int index;
        HdmiRxTiming row;
    };
    const RowCase rows[] = {
        {0, {40, 8, 8, 24, 51, 3, 832, 445, 163, 63, 640, 350, 85, 2, 3783, 3, 31470, 64, 0}},
        {312, {88, 56, 32, 48, 17, 1, 3300, 750, 259, 25, 1280, 720, 30, 3, 2250, 5, 74250, 40, 0}},
        {315, {88, 56, 32, 48, 17, 1, 2200, 562, 191, 20, 1920, 540, 60, 3, 3375, 5, 74250, 44, 1}},
        {320, {232, 56, 48, 96, 0, 0, 2640, 1125, 191, 41, 1920, 1080, 50, 3, 5625, 5, 148500, 44, 0}},
    };
    for (const RowCase& c : rows) {
        const HdmiRxTiming& row = HdmiRxPcTimings[c.index];
        EXPECT_EQ(std::memcmp(&row, &c.row, sizeof row), 0) << c.index;
        EXPECT_EQ(HdmiRx_SearchTimingTable(HdmiRxPcTimings, kHdmiRxPcTimingCount, row.totalLines, row.frameRate,
                                           row.syncPolarity, row.verticalSyncWidth, kHdmiRxMatchExact,
                                           row.interlaced),
                  uint32_t(c.index))
            << c.index;
    }
    int interlaced = 0;
    for (const HdmiRxTiming& row : HdmiRxPcTimings) {
        interlaced += row.interlaced;
        EXPECT_GT(row.totalPixels, row.activeWidth);
        EXPECT_GT(row.totalLines, row.activeHeight / (row.interlaced ? 2 : 1));
    }
    EXPECT_EQ(interlaced, 11);
}

TEST(HdmiRxTimingSearchTest, TheSpareRowIsSearchedOnlyWhenGiven)
{
    HdmiRxTiming spare = kHdmiRxSpareTiming;
    spare.totalLines = 999;
    spare.frameRate = 42;
    spare.verticalSyncWidth = 3;
    EXPECT_EQ(HdmiRx_SearchTimingTable(HdmiRxTvTimings, kHdmiRxTvTimingCount, 999, 42, 0, 3, 0, 0),
              kHdmiRxNoTimingMatch);
    EXPECT_EQ(HdmiRx_SearchTimingTable(HdmiRxTvTimings, kHdmiRxTvTimingCount, 999, 42, 0, 3, 0, 0, &spare),
              uint32_t(kHdmiRxTvTimingCount));
}

TEST(HdmiRxTimingSearchTest, FractionalRatesByFramePeriod)
{
    const std::pair<int32_t, int32_t> cases[] = {
        {2086, 1}, {2085, 0}, {2083, 0}, {1043, 1}, {1042, 0}, {4174, 1}, {4173, 0}, {5217, 1}, {5216, 0}, {2500, 0},
        {0, 0},
    };
    SimulatedChipBoard board;
    for (int32_t type : {0, 3}) {
        board.context.inputType = type;
        for (const auto& [period, fractional] : cases) {
            board.fabric.SetReceiverRegister(0, 89, static_cast<uint8_t>(0xC0 | (period >> 8)));
            board.fabric.SetReceiverRegister(0, 90, static_cast<uint8_t>(period));
            EXPECT_EQ(HdmiRx_IsFractionalRate(board.context), type == 3 ? 0 : fractional) << period;
        }
    }
}

void SetCount(IOUSBSimulatedSorrelFabric& fabric, uint8_t high, int32_t value)
{
    fabric.SetReceiverRegister(0, high, static_cast<uint8_t>(0xC0 | (value >> 8)));
    fabric.SetReceiverRegister(0, high + 1, static_cast<uint8_t>(value));
}

TEST(HdmiRxAnalogMeasureTest, CountsGiveLineFrequencyRateAndLines)
{
    SimulatedChipBoard board;
    // 1080p60 with separate syncs, both positive.
    board.fabric.SetReceiverRegister(0, 20, 0x90 | 0x20 | 0x04);
    SetCount(board.fabric, 87, 2370);
    SetCount(board.fabric, 89, 2083);
    board.fabric.SetReceiverRegister(0, 91, 0xF8 | (1125 >> 8));
    board.fabric.SetReceiverRegister(0, 92, 1125 & 0xFF);
    HdmiRxAnalogMeasurement m;
    const uint64_t word = HdmiRx_MeasureAnalogSync(board.context, m);
    EXPECT_EQ(word >> 63, 1u);
    EXPECT_EQ(HdmiRx_SyncType(word), 1);
    EXPECT_EQ((word >> 49) & 3, 3u);
    EXPECT_EQ((word >> 48) & 1, 0u);
    EXPECT_EQ((word >> 32) & 0xFFFF, 600u);
    EXPECT_EQ((word >> 16) & 0xFFFF, 675u);
    EXPECT_EQ(word & 0x7FF, 1125u);
    EXPECT_EQ(m.framePeriodMs, 34);
    EXPECT_EQ(m.pixelsPerLine, 2440);
    EXPECT_EQ(board.fabric.GetReceiverRegister(0, 14), 0x40);

    // Composite sync: a short line period is raised to 1024 and sets 0:17.
    board.fabric.SetReceiverRegister(0, 20, 0x80);
    SetCount(board.fabric, 87, 500);
    board.fabric.SetReceiverRegister(0, 95, 0x02);
    const uint64_t composite = HdmiRx_MeasureAnalogSync(board.context, m);
    EXPECT_EQ(HdmiRx_SyncType(composite), 2);
    EXPECT_EQ(m.linePeriod, 1024);
    EXPECT_EQ(board.fabric.GetReceiverRegister(0, 17), 8);
    EXPECT_EQ((composite >> 48) & 1, 1u);

    board.fabric.SetReceiverRegister(0, 20, 0x02);
    EXPECT_EQ(HdmiRx_SyncType(HdmiRx_MeasureAnalogSync(board.context, m)), 3) << "sync on green";

    board.fabric.SetReceiverRegister(0, 20, 0x10);
    EXPECT_EQ(HdmiRx_MeasureAnalogSync(board.context, m), 0u);
    EXPECT_EQ(m.totalLines, 0);
    EXPECT_EQ(board.fabric.GetReceiverRegister(0, 17), 32);
}

class HdmiRxDigitalMeasureTest : public ::testing::Test {
protected:
    // 1080p60 as the receiver counts it.
    HdmiRxDigitalMeasureTest()
    {
        board.fabric.SetReceiverRegister(0, 85, 0x3C);
        board.fabric.SetReceiverRegister(0, 106, 0xF0 | (2200 >> 8));
        board.fabric.SetReceiverRegister(0, 107, 2200 & 0xFF);
        SetCount(board.fabric, 87, 2370);
        SetCount(board.fabric, 89, 2083);
        SetLines(1125);
        board.fabric.SetReceiverRegister(2, 40, 1920 & 0xFF);
        board.fabric.SetReceiverRegister(2, 41, 0xE0 | (1920 >> 8));
    }
    void SetLines(int32_t lines)
    {
        board.fabric.SetReceiverRegister(0, 91, static_cast<uint8_t>(0xF8 | (lines >> 8)));
        board.fabric.SetReceiverRegister(0, 92, static_cast<uint8_t>(lines));
    }

    SimulatedChipBoard board;
    HdmiRxDigitalMeasurement m;
};

TEST_F(HdmiRxDigitalMeasureTest, The1080p60CountsGiveTheFormat)
{
    const uint64_t word = HdmiRx_MeasureDigitalSync(board.context, m);
    EXPECT_EQ(word >> 63, 1u);
    EXPECT_EQ((word >> 62) & 1, 0u);
    EXPECT_EQ((word >> 48) & 0xFFF, 600u);
    EXPECT_EQ((word >> 32) & 0x1FFF, 1920u);
    EXPECT_EQ((word >> 16) & 0xFFFF, 2200u);
    EXPECT_EQ(word & 0x7FF, 1125u);
    EXPECT_EQ(m.lineFrequency, 675);
    EXPECT_EQ(m.frameRate, 600);

    // Deep colour counts more pixels per line in HDMI mode only.
    board.fabric.SetReceiverRegister(0, 106, 0xF0 | (3300 >> 8));
    board.fabric.SetReceiverRegister(0, 107, 3300 & 0xFF);
    board.fabric.SetReceiverRegister(2, 71, 0x06);
    EXPECT_EQ(HdmiRx_MeasureDigitalSync(board.context, m) & 0x7FF, 1125u);
    EXPECT_EQ(m.pixelsPerLine, 3300);
    board.fabric.SetReceiverRegister(1, 1, 0x04);
    HdmiRx_MeasureDigitalSync(board.context, m);
    EXPECT_EQ(m.pixelsPerLine, 2200);
}

TEST_F(HdmiRxDigitalMeasureTest, UnlockedOrInconsistentCountsGiveNothing)
{
    board.fabric.SetReceiverRegister(0, 85, 0x1C);
    EXPECT_EQ(HdmiRx_MeasureDigitalSync(board.context, m), 0u);
    EXPECT_EQ(m.totalLines, 0);
    board.fabric.SetReceiverRegister(0, 85, 0x3C);
    SetLines(900);
    EXPECT_EQ(HdmiRx_MeasureDigitalSync(board.context, m), 0u) << "lines disagree with the rates";
    SetLines(1125);
    SetCount(board.fabric, 89, 12500);
    SetCount(board.fabric, 87, 14222);
    EXPECT_EQ(HdmiRx_MeasureDigitalSync(board.context, m), 0u) << "10 Hz is below the range";
}

} // namespace
