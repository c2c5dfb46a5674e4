/*
 * Checks how the clock generator chip is loaded, how a clock is chosen for it and when it is left
 * alone. The fixture puts raw bytes into the receiver registers of a simulated board, the
 * functions under test turn them into an audio rate and a TMDS clock, and the register writes that
 * follow collect in board.fabric.clockWrites. A generator not marked present is not programmed, so
 * the tests that choose a clock first load the image or set the flag themselves. They also clear
 * the write list just before the call whose writes they compare.
 */
#include "engine/usb/chip/KX200_ClockGenerator.h"

#include "engine/usb/chip/HdmiRx.h"

#include "SimulatedChipBoard.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

class ClockGeneratorTest : public ::testing::Test {
protected:
    void SetAudioCount(uint16_t count)
    {
        board.fabric.SetReceiverRegister(2, 17, static_cast<uint8_t>(count));
        board.fabric.SetReceiverRegister(2, 18, static_cast<uint8_t>(count >> 8));
    }
    // Spreads a 20-bit value over three registers, lowest byte first. The third carries only bits
    // 16 to 19; its upper four bits are set to ones, so a reader has to mask them off. 74250 is
    // 0x1220A and becomes 0x0A, 0x22, 0xF1.
    static void Set20(IOUSBSimulatedSorrelFabric& fabric, uint8_t low, uint32_t value)
    {
        fabric.SetReceiverRegister(2, low, static_cast<uint8_t>(value));
        fabric.SetReceiverRegister(2, low + 1, static_cast<uint8_t>(value >> 8));
        fabric.SetReceiverRegister(2, low + 2, static_cast<uint8_t>(0xF0 | (value >> 16)));
    }
    // 48 kHz audio with N = 6144 makes the measured TMDS clock equal CTS.
    void SetInput(uint32_t cts, uint8_t deepColour = 0, uint16_t lines = 1125, uint8_t sync = 0)
    {
        // The count 4474 reads as 48 kHz. The clock in kHz is 128 * 48 * CTS / N, and 128 * 48 is
        // 6144, which is why that N cancels out.
        SetAudioCount(4474);
        Set20(board.fabric, 64, cts);
        Set20(board.fabric, 67, 6144);
        board.fabric.SetReceiverRegister(2, 71, static_cast<uint8_t>(0xA0 | deepColour));
        // 1125 lines is 0x465, so register 91 gets 0xFC and register 92 gets 0x65. The five upper
        // bits set here are not part of the count.
        board.fabric.SetReceiverRegister(0, 91, static_cast<uint8_t>(0xF8 | (lines >> 8)));
        board.fabric.SetReceiverRegister(0, 92, static_cast<uint8_t>(lines));
        board.fabric.SetReceiverRegister(0, 176, sync);
    }

    SimulatedChipBoard board;
};

TEST_F(ClockGeneratorTest, LoadWritesTheImageAndChecksEveryRegister)
{
    ClockGen_Load(board.Tx());
    EXPECT_EQ(board.Tx().clockGeneratorPresent, 1);
    ASSERT_EQ(board.fabric.clockWrites.size(), kClockGenImageSize);
    for (uint16_t reg = 0; reg < kClockGenImageSize; ++reg)
        ASSERT_EQ(board.fabric.GetClockRegister(reg), kClockGenImage[reg]) << reg;
}

TEST_F(ClockGeneratorTest, AReadBackMismatchMarksItAbsentAndStopsTheLoad)
{
    board.fabric.SetClockMismatchFrom(0x40);
    ClockGen_Load(board.Tx());
    EXPECT_EQ(board.Tx().clockGeneratorPresent, 0);
    // Registers 0 to 0x40 make 65 writes: each register is read back before the next is written,
    // and the failing one has already been written when its check fails.
    EXPECT_EQ(board.fabric.clockWrites.size(), 0x41u);

    board.fabric.clockWrites.clear();
    ClockGen_Set(board.Tx(), 74250, 480);
    EXPECT_TRUE(board.fabric.clockWrites.empty()) << "an absent clock generator is never programmed";

    board.fabric.SetClockMismatchFrom(-1);
    ClockGen_Load(board.Tx());
    EXPECT_EQ(board.Tx().clockGeneratorPresent, 1) << "the next load brings it back";
}

struct MeasureCase {
    uint32_t cts;
    uint8_t deepColour;
    uint16_t lines;
    uint8_t sync;
    // In kHz; 0 means that no known clock matched and the audio rate chose the writes instead.
    int32_t pixelClock;
    Writes writes;
};

TEST_F(ClockGeneratorTest, TheMeasuredClockPicksTheFirstKnownClockWithinTolerance)
{
    // Register 0x01 comes last, and its value goes with the register before it: 0 after 0x10, 2
    // after 0x2A, 3 after 0x2B.
    const Writes audio48 = {{0x10, 0x03}, {0x01, 0}};
    const Writes clock74250 = {{0x2A, 0x37}, {0x01, 2}};
    const Writes clock74175 = {{0x2B, 0x2D}, {0x01, 3}};
    // Around 74 MHz a known clock is accepted up to 37 kHz away. 74213 is 37 below 74250 and
    // matches it; 74212 is 38 below, so it goes on to 74175, which is 37 away. Deep colour raises
    // the TMDS clock with the bit depth and is scaled out before the comparison: 111375 * 8 / 12
    // is 74250, and 92812 * 8 / 10 is 74249.6, which the tolerance covers.
    const MeasureCase cases[] = {
        {74213, 0, 1125, 0, 74250, clock74250},
        {74287, 0, 1125, 0, 74250, clock74250},
        {74212, 0, 1125, 0, 74175, clock74175},
        {74138, 0, 1125, 0, 74175, clock74175},
        {74137, 0, 1125, 0, 0, audio48},
        {74288, 0, 1125, 0, 0, audio48},
        {148500, 0, 1125, 0, 148500, {{0x2A, 0x6E}, {0x01, 2}}},
        {148351, 0, 1125, 0, 148351, {{0x2B, 0x5A}, {0x01, 3}}},
        {27027, 0, 525, 0, 27027, {{0x2F, 0x80}, {0x39, 0x00}, {0x01, 5}}},
        // 480i: 262 lines per field is a 13.5 MHz picture sent twice.
        {27000, 0, 262, 0, 13500, {{0x2E, 0x80}, {0x01, 4}}},
        {27000, 0, 262, 0x30, 27000, {{0x2E, 0x40}, {0x01, 4}}},
        {27000, 0, 525, 0, 27000, {{0x2E, 0x40}, {0x01, 4}}},
        // Deep colour: 12, 10 and 16 bits per component.
        {111375, 6, 1125, 0, 74250, clock74250},
        {92812, 5, 1125, 0, 74250, clock74250},
        {148500, 7, 1125, 0, 74250, clock74250},
    };
    ClockGen_Load(board.Tx());
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "CTS " << c.cts << " deep colour " << int(c.deepColour));
        SetInput(c.cts, c.deepColour, c.lines, c.sync);
        // The board is kept from case to case. The first two rows expect the same writes, so a
        // clock that is already set is still written again.
        board.fabric.clockWrites.clear();
        // Starting at -1 shows that both outputs are really stored, even when the pixel clock is
        // 0.
        int32_t pixelClock = -1;
        int32_t audioRate = -1;
        ClockGen_SetFromInput(board.Tx(), &pixelClock, &audioRate);
        EXPECT_EQ(pixelClock, c.pixelClock);
        EXPECT_EQ(audioRate, 48000);
        EXPECT_EQ(board.Tx().inputAudioRateCode, c.pixelClock ? kClockGenVideoClockSet : 480);
        EXPECT_EQ(board.fabric.clockWrites, c.writes);
    }
}

TEST_F(ClockGeneratorTest, NoInputAudioLeavesTheClockAlone)
{
    ClockGen_Load(board.Tx());
    SetInput(74250);
    // One below the range 4840 to 4900 that reads as 44.1 kHz, so there is no valid rate. The
    // pixel clock is derived from the rate and comes out as 0, although CTS and N still describe
    // 74250.
    SetAudioCount(4839);
    board.fabric.clockWrites.clear();
    int32_t pixelClock = -1;
    int32_t audioRate = -1;
    ClockGen_SetFromInput(board.Tx(), &pixelClock, &audioRate);
    EXPECT_EQ(pixelClock, 0);
    EXPECT_EQ(audioRate, 0);
    EXPECT_EQ(board.Tx().inputAudioRateCode, kHdmiRxNoAudioRate);
    EXPECT_TRUE(board.fabric.clockWrites.empty());
}

TEST_F(ClockGeneratorTest, AZeroAudioClockDividerCountsAsOne)
{
    ClockGen_Load(board.Tx());
    SetInput(0);
    // Has to follow SetInput, which stores N = 6144. N is the divisor of the clock formula; taken
    // as 1 with CTS 0 it gives a clock of 0, and the audio rate is still reported.
    Set20(board.fabric, 67, 0);
    int32_t pixelClock = -1;
    int32_t audioRate = -1;
    ClockGen_SetFromInput(board.Tx(), &pixelClock, &audioRate);
    EXPECT_EQ(pixelClock, 0);
    EXPECT_EQ(audioRate, 48000);
}

TEST_F(ClockGeneratorTest, WithoutAKnownClockTheAudioRateSetsTheClock)
{
    // Rates are in units of 100 Hz. Multiples of 16 kHz go to register 0x10 as rate / 160, so 480
    // gives 3 and 1920 gives 0x0C. The 44.1 kHz family goes to 0x11 and doubles with the rate:
    // 0x15, 0x2A, 0x54. The invalid rate 0xFFFF still causes writes, with 0 in 0x10.
    const std::pair<int32_t, Writes> cases[] = {
        {320, {{0x10, 0x02}, {0x01, 0}}},  {441, {{0x11, 0x15}, {0x01, 1}}},  {480, {{0x10, 0x03}, {0x01, 0}}},
        {882, {{0x11, 0x2A}, {0x01, 1}}},  {960, {{0x10, 0x06}, {0x01, 0}}},  {1764, {{0x11, 0x54}, {0x01, 1}}},
        {1920, {{0x10, 0x0C}, {0x01, 0}}}, {0xFFFF, {{0x10, 0x00}, {0x01, 0}}},
    };
    // Set by hand in place of a load; without it ClockGen_Set would write nothing.
    board.Tx().clockGeneratorPresent = 1;
    for (const auto& [rate, writes] : cases) {
        SCOPED_TRACE(rate);
        board.fabric.clockWrites.clear();
        ClockGen_Set(board.Tx(), 0, rate);
        EXPECT_EQ(board.fabric.clockWrites, writes);
        board.fabric.clockWrites.clear();
        ClockGen_Set(board.Tx(), 50000, rate);
        EXPECT_EQ(board.fabric.clockWrites, writes) << "an unlisted clock goes by the rate";
    }
}

TEST_F(ClockGeneratorTest, TheWatcherFollowsAnAudioRateChangeThatHolds)
{
    ClockGen_Load(board.Tx());
    board.Tx().inputAudioRateCode = 480;
    SetAudioCount(4474);
    board.fabric.clockWrites.clear();
    ClockGen_WatchAudioRate(board.Tx());
    EXPECT_TRUE(board.fabric.clockWrites.empty());

    // Reads as 44.1 kHz, which differs from the stored 480, so this one call reprograms the chip
    // and stores the new code.
    SetAudioCount(4870);
    ClockGen_WatchAudioRate(board.Tx());
    EXPECT_EQ(board.fabric.clockWrites, (Writes{{0x11, 0x15}, {0x01, 1}}));
    EXPECT_EQ(board.Tx().inputAudioRateCode, 441);

    // The receiver goes back to 48 kHz below while the last rate set was 441, so it is this marker
    // that keeps the watcher from writing.
    board.Tx().inputAudioRateCode = kClockGenVideoClockSet;
    board.fabric.clockWrites.clear();
    SetAudioCount(4474);
    ClockGen_WatchAudioRate(board.Tx());
    EXPECT_TRUE(board.fabric.clockWrites.empty()) << "a set video clock is kept";
}

TEST_F(ClockGeneratorTest, ReceiverAudioCountsMapToRates)
{
    // The count falls as the rate rises: count times rate in kHz is about 214752, so 48 kHz gives
    // 4474 and 96 kHz gives 2237. For 32 kHz a count may be off by 30: 6681 and 6741 are accepted,
    // 6680 is not.
    const std::pair<uint32_t, int32_t> cases[] = {
        {6711, 320}, {6681, 320}, {6741, 320}, {6680, 0xFFFF}, {4840, 441}, {4900, 441}, {4839, 0xFFFF},
        {4474, 480}, {2435, 882}, {2237, 960}, {1217, 1764}, {1118, 1920}, {0, 0xFFFF}, {0xFFFF, 0xFFFF},
    };
    for (const auto& [count, rate] : cases) {
        SetAudioCount(static_cast<uint16_t>(count));
        EXPECT_EQ(HdmiRx_GetAudioSampleRate(board.context), rate) << count;
    }
}

} // namespace
