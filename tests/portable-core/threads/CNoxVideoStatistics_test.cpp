/*
 * Checks the report text and the calls that must work without a running statistics thread: a start
 * that is refused, samples before any start, and repeated stops.
 */
#include "portable-core/threads/CNoxVideoStatistics.h"

#include <gtest/gtest.h>

// The period rate picks the wording: 10000.0 is shown as 10.000 kHz, while 9999.9 stays in fps.
// The flag passed to FormatReport makes no difference to these texts.
TEST(CNoxVideoStatistics, ReportTextChoosesSampleOrFrameRate)
{
    struct Case {
        double period;
        double total;
        const char* text;
    } cases[] = {
        {48000.0, 47500.0, "Sample rate: 48.000 kHz (total 47.500 kHz)"},
        {10000.0, 10000.0, "Sample rate: 10.000 kHz (total 10.000 kHz)"},
        {9999.9, 9999.9, "Frame rate : 9999.90 fps (total 9999.90 fps)"},
        {29.97, 30.0, "Frame rate : 29.97 fps (total 30.00 fps)"},
        {0.0, 0.0, "Frame rate : 0.00 fps (total 0.00 fps)"},
    };
    for (const Case& c : cases) {
        // Index 0 holds the period's rate and index 2 the total; the other two don't appear in the
        // text.
        const double report[4] = {c.period, 0.0, c.total, 0.0};
        EXPECT_EQ(CNoxVideoStatistics::FormatReport(report, true), c.text);
        EXPECT_EQ(CNoxVideoStatistics::FormatReport(report, false), c.text);
    }
}

TEST(CNoxVideoStatistics, StartWithoutConfigurationFails)
{
    CNoxVideoStatistics statistics;
    EXPECT_FALSE(statistics.Start(nullptr, nullptr, nullptr));
}

TEST(CNoxVideoStatistics, SamplesBeforeStartAndStopWhenStoppedDoNothing)
{
    CNoxVideoStatistics statistics;
    statistics.AddSample(1, 1000);
    statistics.AddSample(nullptr);
    statistics.Stop();
    statistics.Stop();
}
