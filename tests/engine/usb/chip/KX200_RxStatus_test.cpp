// The receiver status functions nothing calls: the refresh estimate, the
// timing steps, the audio state steps of a poll and the format flags.

#include "engine/usb/chip/KX200_RxStatus.h"
#include "engine/usb/chip/testing/KX200_DelayTesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Gives each test a record fresh from KX200_RxStatus_Init and a list of the waits the code asks
// for, so that waiting can be checked by amount and count.
class RxStatusTest : public ::testing::Test {
protected:
    RxStatusTest()
    {
        // Both sleep kinds are stored in nanoseconds, so a microsecond amount of 100,000 is listed
        // as 100,000,000.
        KX200_DelayTesting::SetRecorder([this](KX200_DelayTesting::SleepKind kind, int64_t amount) {
            waitsNs.push_back(kind == KX200_DelayTesting::SleepKind::Microseconds ? amount * 1000 : amount);
        });
        KX200_RxStatus_Init(record);
    }
    // The recorder holds this fixture's address; left in place, it would write to a destroyed list
    // at the next wait.
    ~RxStatusTest() override { KX200_DelayTesting::SetRecorder({}); }

    KX200_RxStatusRecord record;
    std::vector<int64_t> waitsNs;
};

struct RefreshCase {
    uint16_t totalWidth;
    uint16_t totalHeight;
    uint8_t clockFactor;
    uint16_t activeWidth;
    uint16_t activeHeight;
    bool timingCleared;
    uint8_t result;
    uint16_t rate;
};

class RxStatusRefreshTest : public RxStatusTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(RxStatusRefreshTest, EstimatesTheRateFromTheTotals)
{
    const RefreshCase& c = GetParam();
    record.totalWidth = c.totalWidth;
    record.totalHeight = c.totalHeight;
    record.clockFactor = c.clockFactor;
    record.activeWidth = c.activeWidth;
    record.activeHeight = c.activeHeight;
    record.timingFlags = c.timingCleared ? 1 : 0;
    // A start value no row expects shows whether the rate was written: result 0 must leave it
    // alone, while the last row must really store a 0.
    uint16_t rate = 0xBEEF;
    EXPECT_EQ(KX200_RxStatus_EstimateRefresh(record, &rate), c.result);
    EXPECT_EQ(rate, c.result ? c.rate : 0xBEEF);
}

// The rows fit r = 172,800,000,000 / (clockFactor * (totalWidth / 2) * totalHeight), cut to a
// whole number: 23 * 1100 * 1125 = 28,462,500 gives 6071. Then r / 100 rounds to n, here 61, and n
// goes to the nearest multiple of 5, apart from the 24 and 48 cases. Halving the width first is
// why a width of 1 counts as none.
INSTANTIATE_TEST_SUITE_P(
    Totals, RxStatusRefreshTest,
    ::testing::Values(
        // r = 6071: n = 61, rounded to 60.
        RefreshCase{2200, 1125, 23, 1920, 1080, false, 100, 60},
        // r = 2376: 24, where rounding alone would give 25.
        RefreshCase{2750, 1125, 47, 1920, 1080, false, 100, 24},
        // r = 4848: 50 for a cleared 1080-line TV format, 48 otherwise.
        RefreshCase{2640, 1125, 24, 1920, 1080, true, 100, 50},
        RefreshCase{2640, 1125, 24, 1920, 1080, false, 100, 48},
        RefreshCase{2640, 1125, 24, 1024, 768, true, 100, 48},
        // r = 4309: 43 rounds up to 45.
        RefreshCase{2640, 1125, 27, 1920, 1080, false, 100, 45},
        // Nothing to measure: no width (0 or 1, which would divide by zero),
        // no lines, no clock factor.
        RefreshCase{0, 1125, 23, 1920, 1080, false, 0, 0}, RefreshCase{1, 1125, 23, 1920, 1080, false, 0, 0},
        RefreshCase{2200, 0, 23, 1920, 1080, false, 0, 0}, RefreshCase{2200, 1125, 0, 1920, 1080, false, 0, 0},
        // Smallest measurable width: r = 768000, whose whole part 7680 is
        // 0 in 8 bits.
        RefreshCase{2, 1125, 200, 0, 0, false, 100, 0}));

// The constructor has already run Init, so these fields are changed first; otherwise a second Init
// that left them alone would pass as well.
TEST_F(RxStatusTest, InitSetsTheStartValuesAndClearsEverythingElse)
{
    KX200_RxStatusParent parent;
    record.parent = &parent;
    record.videoState = 7;
    record.sampleRateCode = 3;
    KX200_RxStatus_Init(record);
    EXPECT_EQ(record.parent, nullptr);
    EXPECT_EQ(record.videoState, 0);
    EXPECT_EQ(record.modeWord, 0x4000);
    EXPECT_EQ(record.group[6], 75);
    EXPECT_EQ(record.sampleRateCode, 14);
    EXPECT_EQ(record.valueAfterBoolean, 1);
}

TEST_F(RxStatusTest, ClearTimingMarksTheRecordAndWaitGivesUpAfterNineWaits)
{
    record.activeWidth = 1920;
    record.totalWidth = 2200;
    record.clockFactor = 9;
    EXPECT_EQ(KX200_RxStatus_ClearTiming(record), 0);
    EXPECT_EQ(record.activeWidth, 0);
    EXPECT_EQ(record.totalWidth, 0);
    EXPECT_EQ(record.clockFactor, 0);
    EXPECT_EQ(record.timingFlags & 1, 1);
    EXPECT_EQ(record.timingTag, 1234);

    // The width stays 0 here, so the wait gives up with 1 after nine waits of 100 ms, 900 ms in
    // all.
    EXPECT_EQ(KX200_RxStatus_WaitForTiming(record), 1);
    EXPECT_EQ(waitsNs, std::vector<int64_t>(9, 100'000'000));
    waitsNs.clear();
    // A total width of 5 ends the wait before its first sleep, even with clockFactor still 0.
    record.totalWidth = 5;
    EXPECT_EQ(KX200_RxStatus_WaitForTiming(record), 0);
    EXPECT_TRUE(waitsNs.empty());
}

TEST_F(RxStatusTest, PollsTakeTheAudioFromRequestToOn)
{
    KX200_RxStatusParent parent{1};
    record.parent = &parent;
    record.videoState = 7;
    // Must be set before the poll that ends the countdown, because that poll picks the repeat
    // count from it.
    record.audioPresent = 1;
    KX200_RxStatus_SetAudioState(record, 3);
    EXPECT_EQ(record.audioCountdown, 1);
    // The countdown ends: audio on, with the repeat count for present audio.
    EXPECT_FALSE(KX200_RxStatus_Poll(record));
    EXPECT_EQ(parent.flag, 0);
    EXPECT_EQ(record.audioState, 4);
    EXPECT_EQ(record.audioCountdown, 5);
    EXPECT_EQ(record.audioRepeatCount, 13);
    // Audio on counts the repeat down and clears the present flag.
    EXPECT_TRUE(KX200_RxStatus_Poll(record));
    EXPECT_EQ(record.audioRepeatCount, 12);
    EXPECT_EQ(record.audioPresent, 0);
    // A requested audio whose status shows nothing goes back to the start rate.
    record.sampleRateCode = 3;
    KX200_RxStatus_SetAudioState(record, 1);
    KX200_RxStatus_Poll(record);
    EXPECT_EQ(record.sampleRateCode, 14);
    EXPECT_EQ(record.audioStatus[0], 0x01);
}

TEST_F(RxStatusTest, ModeDetectionPollsClearTheTimingAndCountPasses)
{
    record.videoState = 6;
    record.totalWidth = 2200;
    for (int pass = 0; pass < 15; ++pass)
        KX200_RxStatus_Poll(record);
    EXPECT_EQ(record.totalWidth, 0);
    EXPECT_EQ(record.timingTag, 1234);
    EXPECT_EQ(record.pollCounter, 15);
    // Above 14 the count starts again before the pass counts itself.
    KX200_RxStatus_Poll(record);
    EXPECT_EQ(record.pollCounter, 1);

    record.videoState = 2;
    record.resetCountdown = 1;
    KX200_RxStatus_Poll(record);
    // One poll more than the countdown needs: it must stay at 0 and not run past it.
    KX200_RxStatus_Poll(record);
    EXPECT_EQ(record.resetCountdown, 0);
}

TEST_F(RxStatusTest, ModeAndOutputPathSetTheFormatFlags)
{
    KX200_RxStatus_SetOutputPath(record, 2);
    EXPECT_EQ(record.formatFlags & 3, 2);
    // 7 & 3 would be 3, so the expected 0 shows that this path clears the bits instead of being
    // masked into them.
    KX200_RxStatus_SetOutputPath(record, 7);
    EXPECT_EQ(record.formatFlags & 3, 0);

    record.activeWidth = 1280;
    record.activeHeight = 720;
    KX200_RxStatus_SetMode(record, 6);
    EXPECT_EQ(KX200_RxStatus_GetMode(record), 2);
    EXPECT_EQ(record.formatFlags & 0x10, 0) << "reclassified only while the video is on";
    record.videoState = 7;
    KX200_RxStatus_SetOutputPath(record, 1);
    KX200_RxStatus_SetMode(record, 1);
    // The whole word is compared, so the low two bits must be 0 as well after path 1.
    EXPECT_EQ(record.formatFlags, 0x10);
    KX200_RxStatus_ClearMode(record);
    EXPECT_EQ(KX200_RxStatus_GetMode(record), 0);
}

TEST_F(RxStatusTest, VersionGettersAndHelpers)
{
    uint16_t major = 0;
    uint16_t minor = 0;
    EXPECT_EQ(KX200_RxStatus_GetDriverVersion(&major, &minor), 0);
    EXPECT_EQ(major * 100 + minor, 213);
    EXPECT_EQ(KX200_RxStatus_GetDriverVersion(nullptr, &minor), 1);
    // The returned 1 comes with filled values here, unlike the 1 for a null pointer above, so the
    // result does not mean the same for all getters.
    EXPECT_EQ(KX200_RxStatus_GetInterfaceVersion(&major, &minor), 1);
    EXPECT_EQ(major * 100 + minor, 108);
    EXPECT_EQ(KX200_RxStatus_GetAudioVersion(&major, nullptr), 0);

    uint8_t bytes[8] = {1, 2, 0x3A, 4, 5, 6, 7, 8};
    // The low nibble of 0x3A at index 2 arrives at index 6; 0x50 is the 5 at index 4 moved up four
    // bits. Indices 3, 6 and 7 lose their old contents.
    KX200_RxStatus_SplitNibble(bytes);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(bytes[6], 0x0A);
    EXPECT_EQ(bytes[7], 0x50);
    EXPECT_EQ(KX200_RxStatus_NotSupported(), 0xFFFD);
}

} // namespace
