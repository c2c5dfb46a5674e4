#include "engine/usb/chip/HdmiRxModeDetect.h"

#include "engine/usb/chip/HdmiRx.h"
#include "engine/usb/chip/HdmiRxTimingSearch.h"
#include "platform/iokit/IOUSBSimulatedReceiverInput.h"

#include "SimulatedChipBoard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

using Input = IOUSBSimulatedReceiverInput;

Input Digital(int32_t width, int32_t lines, int32_t totalPixels, int32_t totalLines, int32_t clockKHz,
              bool interlaced = false)
{
    Input in;
    in.activeWidth = width;
    in.activeLines = lines;
    in.totalPixels = totalPixels;
    in.totalLines = totalLines;
    in.pixelClockKHz = clockKHz;
    in.interlaced = interlaced;
    return in;
}

Input Analog(int32_t syncType, int32_t width, int32_t lines, int32_t totalPixels, int32_t totalLines,
             int32_t clockKHz, int32_t syncWidth, bool hPositive, bool vPositive, bool interlaced = false)
{
    Input in = Digital(width, lines, totalPixels, totalLines, clockKHz, interlaced);
    in.digital = false;
    in.hdmi = false;
    in.syncType = syncType;
    in.verticalSyncWidth = syncWidth;
    in.horizontalSyncPositive = hPositive;
    in.verticalSyncPositive = vPositive;
    return in;
}

struct Reported {
    int32_t width;
    int32_t height;
    int32_t rate;
    int32_t interlaced;
    int32_t fractional;
    int32_t family;
};

Reported Report(const KX200_ChipContext& context)
{
    return {static_cast<int32_t>(context.signalWord >> 16), static_cast<int32_t>(context.signalWord & 0xFFFF),
            context.signalRate, context.interlaced, context.receiver->fractional, context.rateFamily};
}

void ExpectReport(const KX200_ChipContext& context, const Reported& expected, const std::string& name)
{
    const Reported got = Report(context);
    EXPECT_EQ(context.signalPresent, 1) << name;
    EXPECT_EQ(got.width, expected.width) << name;
    EXPECT_EQ(got.height, expected.height) << name;
    EXPECT_EQ(got.rate, expected.rate) << name;
    EXPECT_EQ(got.interlaced, expected.interlaced) << name;
    EXPECT_EQ(got.fractional, expected.fractional) << name;
    EXPECT_EQ(got.family, expected.family) << name;
}

int32_t Count(IOUSBSimulatedSorrelFabric& fabric, uint8_t high, uint8_t mask)
{
    return ((fabric.GetReceiverRegister(0, high) & mask) << 8) | fabric.GetReceiverRegister(0, high + 1);
}

TEST(HdmiRxSimulatedInputTest, The1080p60InputShowsItsCounts)
{
    SimulatedChipBoard board;
    board.fabric.SetReceiverInput(Digital(1920, 1080, 2200, 1125, 148500));
    EXPECT_EQ(Count(board.fabric, 87, 0x3F), 2370);
    EXPECT_EQ(Count(board.fabric, 89, 0x3F), 2083);
    HdmiRxDigitalMeasurement m;
    const uint64_t word = HdmiRx_MeasureDigitalSync(board.context, m);
    EXPECT_EQ(word & 0x7FF, 1125u);
    EXPECT_EQ((word >> 48) & 0xFFF, 600u);
    EXPECT_EQ((word >> 32) & 0x1FFF, 1920u);
    EXPECT_EQ(m.lineFrequency, 675);

    board.fabric.RemoveReceiverInput();
    EXPECT_EQ(HdmiRx_MeasureDigitalSync(board.context, m), 0u);
}

TEST(HdmiRxSimulatedInputTest, SyncWidthMeasuredFromTheLineCountProbe)
{
    SimulatedChipBoard board;
    // A count that stays within one line of the total counts as unchanged,
    // so a one-line sync measures as none.
    const std::pair<int32_t, int32_t> cases[] = {{2, 2}, {5, 5}, {9, 9}, {1, 0}};
    for (const auto& [width, measured] : cases) {
        board.fabric.SetReceiverInput(Analog(1, 1024, 768, 1344, 806, 65000, width, false, false));
        board.fabric.SetReceiverRegister(0, 14, 0x40);
        board.fabric.SetReceiverRegister(0, 84, 0x10);
        EXPECT_EQ(HdmiRx_MeasureVSyncWidth(board.context, 806, 60), measured) << width;
        EXPECT_EQ(board.fabric.GetReceiverRegister(0, 14), 0x40) << "restored";
        EXPECT_EQ(board.fabric.GetReceiverRegister(0, 84), 0x10) << "restored";
    }
}

struct DetectCase {
    const char* name;
    int32_t inputType;
    Input input;
    Reported expected;
};

Input WithFramePeriod(Input in, int32_t count)
{
    in.framePeriodCount = count;
    return in;
}

TEST(HdmiRxDetectVideoModeTest, SimulatedInputsReportTheirFormats)
{
    // 1360x768-like timing at 59.9 Hz and 47.7 kHz with a sync width no
    // row has: classified by line frequency and rate.
    const Input unlistedPc = Analog(1, 1360, 768, 1800, 796, 85860, 9, true, true);
    const DetectCase cases[] = {
        {"1080p59.94", 0, WithFramePeriod(Digital(1920, 1080, 2200, 1125, 148352), 2086), {1920, 1080, 60, 0, 1, 1}},
        {"1080p at frame period 2085 is not 1000/1001", 0,
         WithFramePeriod(Digital(1920, 1080, 2200, 1125, 148352), 2085), {1920, 1080, 60, 0, 0, 1}},
        {"1080i50", 0, Digital(1920, 540, 2640, 562, 74250, true), {1920, 540, 50, 1, 0, 16}},
        {"720p60", 1, Digital(1280, 720, 1650, 750, 74250), {1280, 720, 60, 0, 0, 1}},
        {"DVI 1024x768 at 60", 0,
         [] {
             Input in = Digital(1024, 768, 1344, 806, 65000);
             in.hdmi = false;
             return in;
         }(),
         {1024, 768, 60, 0, 0, 1}},
        {"unlisted digital size measured from the active area", 0, Digital(1000, 700, 1200, 730, 52560),
         {1000, 700, 60, 0, 0, 1}},
        {"component 480i (sync on green)", 2,
         WithFramePeriod(Analog(3, 720, 240, 858, 262, 13500, 3, false, false, true), 2086), {720, 240, 60, 1, 1, 1}},
        {"composite 1130 lines with sync width 9 match 1125 lines", 2,
         Analog(2, 1920, 1080, 2200, 1130, 149160, 9, true, true), {1920, 1080, 60, 0, 0, 1}},
        {"PC 1024x768 at 60, negative syncs", 3, Analog(1, 1024, 768, 1344, 806, 65000, 6, false, false),
         {1024, 768, 60, 0, 0, 1}},
        {"PC 1024x768 at 60, polarity matched in the second pass", 3,
         Analog(1, 1024, 768, 1344, 806, 65000, 6, true, true), {1024, 768, 60, 0, 0, 1}},
        {"PC mode missing from the tables", 3, unlistedPc, {1360, 768, 60, 0, 0, 1}},
        {"PC 720p at 50 Hz", 3, Analog(1, 1280, 720, 1980, 750, 74250, 5, true, true), {1280, 720, 50, 0, 0, 16}},
    };
    for (const DetectCase& c : cases) {
        SimulatedChipBoard board;
        HdmiRx_Init(board.context);
        board.context.inputType = c.inputType;
        board.fabric.SetReceiverInput(c.input);
        EXPECT_EQ(HdmiRx_DetectVideoMode(board.context), 1) << c.name;
        ExpectReport(board.context, c.expected, c.name);
        EXPECT_EQ(board.context.audioSampleRate, 48000) << c.name;
    }
}

TEST(HdmiRxDetectVideoModeTest, TheDigitiserIsProgrammedFromTheMatchedRow)
{
    SimulatedChipBoard board;
    HdmiRx_Init(board.context);
    board.context.inputType = 3;
    board.fabric.SetReceiverInput(Analog(1, 1024, 768, 1344, 806, 65000, 6, false, false));
    HdmiRx_DetectVideoMode(board.context);
    const HdmiRxState& rx = *board.context.receiver;
    ASSERT_NE(rx.matchedRow, kHdmiRxNoRow);
    const HdmiRxTiming& row = HdmiRxPcTimings[rx.matchedRow];
    EXPECT_EQ(row.activeWidth, 1024);
    EXPECT_EQ(row.syncPolarity, 0) << "the first pass matches the exact polarity";
    auto reg = [&](uint8_t r) { return board.fabric.GetReceiverRegister(0, r); };
    EXPECT_EQ(reg(1), (1344 - 1) >> 4);
    EXPECT_EQ(reg(2), ((1344 * 16 - 16) & 0xFF));
    EXPECT_EQ(reg(7), row.horizontalSyncWidth);
    EXPECT_EQ((reg(130) << 8) | reg(131), 1024);
    EXPECT_EQ((reg(133) << 8) | reg(134), 768);
    EXPECT_EQ(reg(129), (row.horizontalStart - 1) & 0xFF);
    EXPECT_EQ(reg(44), 0xCC);
    EXPECT_EQ(reg(171) & 0x80, 0) << "hold released";
    EXPECT_EQ(rx.formatApplied, 1);
}

TEST(HdmiRxDetectVideoModeTest, AMatchedRowIsKeptWhileTheInputStaysWithinTolerance)
{
    SimulatedChipBoard board;
    HdmiRx_Init(board.context);
    board.context.inputType = 2;
    Input in = Analog(3, 1280, 720, 1650, 750, 74250, 5, false, false);
    board.fabric.SetReceiverInput(in);
    HdmiRx_DetectVideoMode(board.context);
    EXPECT_EQ(board.context.receiver->matchedRow, 12);
    // A sync width no 750-line row has would not match again; the kept row
    // still holds.
    in.verticalSyncWidth = 11;
    board.fabric.SetReceiverInput(in);
    HdmiRx_DetectVideoMode(board.context);
    EXPECT_EQ(board.context.receiver->matchedRow, 12);
    ExpectReport(board.context, {1280, 720, 60, 0, 0, 1}, "kept");

    // A new rate matches again.
    in = Analog(3, 1280, 720, 1980, 750, 74250, 5, false, false);
    board.fabric.SetReceiverInput(in);
    HdmiRx_DetectVideoMode(board.context);
    EXPECT_EQ(board.context.receiver->matchedRow, 13);
    ExpectReport(board.context, {1280, 720, 50, 0, 0, 16}, "re-matched");
}

TEST(HdmiRxDetectVideoModeTest, NoRowOrNoSyncReportsNoSignal)
{
    SimulatedChipBoard board;
    HdmiRx_Init(board.context);
    board.context.inputType = 2;
    board.fabric.SetReceiverInput(Analog(3, 1280, 720, 1650, 750, 74250, 5, false, false));
    HdmiRx_DetectVideoMode(board.context);
    ASSERT_EQ(board.context.signalPresent, 1);

    // A TV input without a row.
    board.fabric.SetReceiverInput(Analog(3, 1000, 700, 1300, 740, 60000, 4, false, false));
    HdmiRx_DetectVideoMode(board.context);
    EXPECT_EQ(board.context.signalPresent, 0);
    EXPECT_EQ(board.context.signalWord, 0u);

    for (int32_t type : {0, 3}) {
        board.context.inputType = type;
        board.fabric.SetReceiverInput(type == 0 ? Digital(1920, 1080, 2200, 1125, 148500)
                                                : Analog(1, 1024, 768, 1344, 806, 65000, 6, false, false));
        HdmiRx_DetectVideoMode(board.context);
        ASSERT_EQ(board.context.signalPresent, 1) << type;
        board.fabric.RemoveReceiverInput();
        EXPECT_EQ(HdmiRx_DetectVideoMode(board.context), 1);
        EXPECT_EQ(board.context.signalPresent, 0) << type;
        EXPECT_EQ(board.context.signalWord, 0u) << type;
        EXPECT_EQ(board.context.interlaced, 0) << type;
        EXPECT_EQ(board.context.audioSampleRate, 0) << type;
        EXPECT_EQ(board.context.receiver->width, 0) << type;
    }
}

TEST(HdmiRxDetectVideoModeTest, DigitalAudioRateFromTheChannelStatus)
{
    const std::pair<uint8_t, int32_t> cases[] = {{0xC0, 32000}, {0x00, 44100}, {0x20, 48000}};
    for (const auto& [status, rate] : cases) {
        SimulatedChipBoard board(KX200_BoardIdentity{0, 0, 1234, 0x1234});
        HdmiRx_Init(board.context);
        Input in = Digital(1920, 1080, 2200, 1125, 148500);
        in.channelStatus = status;
        board.fabric.SetReceiverInput(in);
        HdmiRx_DetectVideoMode(board.context);
        EXPECT_EQ(board.context.audioSampleRate, rate) << int(status);
        board.context.analogAudioFlag = 1;
        HdmiRx_DetectVideoMode(board.context);
        EXPECT_EQ(board.context.audioSampleRate, 48000) << "analog audio";
    }
}

TEST(HdmiRxDetectVideoModeTest, TheInfoFrameColourSpaceIsFollowed)
{
    SimulatedChipBoard board(KX200_BoardIdentity{0, 0, 1234, 0x1234});
    HdmiRx_Init(board.context);
    Input in = Digital(1280, 720, 1650, 750, 74250);
    in.colourSpace = 2;
    board.fabric.SetReceiverInput(in);
    HdmiRx_DetectVideoMode(board.context);
    EXPECT_EQ(board.context.receiver->inputColourSpace, 2);
    in.colourSpace = 1;
    board.fabric.SetReceiverInput(in);
    HdmiRx_DetectVideoMode(board.context);
    EXPECT_EQ(board.context.receiver->inputColourSpace, 1);
    in.infoFrame = false;
    board.fabric.SetReceiverInput(in);
    HdmiRx_DetectVideoMode(board.context);
    EXPECT_EQ(board.context.receiver->inputColourSpace, 0) << "no infoframe on a board without the codec";
}

// An unclassified PC input: after 10 steady polls its active area gives a
// custom format held in the context's own spare row.
class HdmiRxCustomModeTest : public ::testing::Test {
protected:
    static Input Custom(int32_t width, int32_t lines, int32_t totalPixels, int32_t totalLines)
    {
        // 66 Hz: no table row and no classification rule.
        Input in = Analog(1, width, lines, totalPixels, totalLines, totalPixels * totalLines * 66 / 1000, 5, true,
                          true);
        in.horizontalStart = 216;
        in.verticalStart = 30;
        return in;
    }
    static void Start(SimulatedChipBoard& board, const Input& in)
    {
        HdmiRx_Init(board.context);
        board.context.inputType = 3;
        board.fabric.SetReceiverInput(in);
    }
};

TEST_F(HdmiRxCustomModeTest, TwoBoardsHoldTheirOwnCustomModes)
{
    SimulatedChipBoard first;
    SimulatedChipBoard second;
    Start(first, Custom(800, 600, 1056, 620));
    Start(second, Custom(1024, 768, 1344, 790));
    for (int poll = 1; poll <= 9; ++poll) {
        HdmiRx_DetectVideoMode(first.context);
        HdmiRx_DetectVideoMode(second.context);
        EXPECT_EQ(first.context.signalPresent, 0) << poll;
    }
    for (int poll = 10; poll <= 12; ++poll) {
        HdmiRx_DetectVideoMode(first.context);
        HdmiRx_DetectVideoMode(second.context);
        ExpectReport(first.context, {800, 600, 66, 0, 0, 1}, "first");
        ExpectReport(second.context, {1024, 768, 66, 0, 0, 1}, "second");
    }
    const HdmiRxTiming& a = first.context.receiver->pcSpareTiming;
    const HdmiRxTiming& b = second.context.receiver->pcSpareTiming;
    EXPECT_EQ(a.totalLines, 620);
    EXPECT_EQ(b.totalLines, 790);
    EXPECT_EQ(a.verticalStart, 31);
    EXPECT_EQ(a.setupA, 232);
    EXPECT_EQ(a.setupB, 8);
    EXPECT_NE(a.totalPixels, 0);
    // Each digitiser got its own window.
    auto width = [](SimulatedChipBoard& board) {
        return (board.fabric.GetReceiverRegister(0, 130) << 8) | board.fabric.GetReceiverRegister(0, 131);
    };
    EXPECT_EQ(width(first), 800);
    EXPECT_EQ(width(second), 1024);
    EXPECT_LE(800 * 600, 2764800);
}

TEST_F(HdmiRxCustomModeTest, TheSpareRowHoldingTheCustomTimingIsNeverMatched)
{
    // Composite sync without a measurable sync width is matched by its lines
    // and rate alone; the spare row holds the custom timing but no format of
    // its own, so later polls still find no row and report the held area.
    SimulatedChipBoard board;
    Input in = Custom(800, 600, 1056, 620);
    in.syncType = 2;
    in.verticalSyncWidth = 0;
    Start(board, in);
    for (int poll = 1; poll <= 12; ++poll)
        HdmiRx_DetectVideoMode(board.context);
    ExpectReport(board.context, {800, 600, 66, 0, 0, 1}, "custom");
    EXPECT_EQ(board.context.receiver->pcSpareTiming.totalLines, 620);
    EXPECT_EQ(board.context.receiver->matchedRow, kHdmiRxNoRow);
}

TEST_F(HdmiRxCustomModeTest, AnAreaEndingBeforeItsStartStillScalesTheLine)
{
    // The area reads from 1000 to 800: 200 pixels wide, backwards.
    SimulatedChipBoard board;
    Input in = Custom(800, 600, 1056, 620);
    in.horizontalStart = 1000;
    in.activeWidth = -200;
    Start(board, in);
    for (int poll = 1; poll <= 10; ++poll)
        HdmiRx_DetectVideoMode(board.context);
    ExpectReport(board.context, {800, 600, 66, 0, 0, 1}, "custom");
    const HdmiRxTiming& spare = board.context.receiver->pcSpareTiming;
    const int32_t measured = std::min((1650000 / (1600000 / IOUSBSimulatedLinePeriod(in))) & ~0x07, 4000);
    EXPECT_EQ(spare.totalPixels, (800 * measured / -200 + 4) & ~0x07);
    EXPECT_EQ(spare.horizontalStart, (1000 * 800 / -200 + 4) & ~0x07);
    EXPECT_EQ(board.context.receiver->pixelsPerLine, spare.totalPixels);
}

TEST_F(HdmiRxCustomModeTest, AMovingInputRestartsTheAveraging)
{
    SimulatedChipBoard board;
    Input in = Custom(800, 600, 1056, 620);
    Start(board, in);
    for (int poll = 1; poll <= 5; ++poll)
        HdmiRx_DetectVideoMode(board.context);
    EXPECT_EQ(board.context.receiver->averagingCount, 5);
    board.fabric.SetReceiverInput(Custom(800, 600, 1056, 640));
    HdmiRx_DetectVideoMode(board.context);
    EXPECT_EQ(board.context.receiver->averagingCount, 0);
    EXPECT_EQ(board.context.signalPresent, 0);
}

} // namespace
