#include "engine/processing/HDRDetectionHistory.h"
#include "engine/processing/HDRHandler.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each case: the window length, the samples pushed, the decision after
// each push (as text).
TEST(HDRDetectionHistoryTest, DecidesOnlyOnAWindowFullOfOneKind)
{
    const struct {
        int32_t length;
        std::string samples;
        std::string decisions;
    } cases[] = {
        // The first sample fills the window and decides at once.
        {3, "1", "1"},
        {3, "0", "0"},
        // One or two HDR samples change nothing; three do; three back.
        {3, "0110111000", "0000001110"},
        {2, "01100", "00110"},
        {1, "0101", "0101"},
        // A window of 0 or less never holds a sample: never HDR.
        {0, "1111", "0000"},
        {-2, "111", "000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.samples);
        HDRDetectionHistory history(c.length);
        std::string decisions;
        for (char sample : c.samples) {
            history.Push(sample == '1' ? 1 : 0);
            decisions += history.Evaluate() == 1 ? '1' : '0';
        }
        EXPECT_EQ(decisions, c.decisions);
    }
}

TEST(HDRDetectionHistoryTest, ResetRefillsTheWindowFromOneSample)
{
    HDRDetectionHistory history(3);
    history.Push(0);
    EXPECT_EQ(history.Evaluate(), 0);
    history.Reset(1);
    EXPECT_EQ(history.GetSampleCount(), 3u);
    EXPECT_EQ(history.Evaluate(), 1);
    history.Push(0);
    EXPECT_EQ(history.GetSampleCount(), 3u);
    // Mixed: the previous decision holds.
    EXPECT_EQ(history.Evaluate(), 1);
}

TEST(HDRHandlerTest, TheWindowIsTheHysteresisInHalfSecondsRoundedUp)
{
    const struct {
        bool has;
        int64_t msec;
        int32_t length;
    } cases[] = {{false, 5000, 3}, {true, -1, 3}, {true, 1000, 2}, {true, 1200, 3},
                 {true, 500, 1}, {true, 1, 1}, {true, 0, 0}, {true, -500, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(HDRHandler::GetWindowLength(c.has, c.msec), c.length) << c.has << " " << c.msec;
}

} // namespace
