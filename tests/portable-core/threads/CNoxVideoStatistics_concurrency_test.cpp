/*
 * Runs the statistics with their reporting thread and checks what reaches the callback. Most tests
 * replace the clock with one they advance by hand, so the expected rates don't depend on real
 * scheduling; real time serves only for short sleeps and for a 60 second limit on the waiting
 * loops. The test thread adds samples and moves the clock, while Record stores the first report
 * under a mutex. Stop() comes before the stored values are examined.
 */
#include "portable-core/threads/CNoxVideoStatistics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Statistics on a clock the test moves by hand.
class ManualClockStatistics : public CNoxVideoStatistics {
public:
    // Stops here and not just in the base destructor: by then the GetNowMs override and mNowMs
    // would be gone while the statistics thread could still be reading the clock.
    ~ManualClockStatistics() override { Stop(); }
    void Advance(int64_t ms) { mNowMs += ms; }

protected:
    int64_t GetNowMs() const override { return mNowMs.load(); }

private:
    // Atomic because the test thread advances it while the statistics thread reads it.
    std::atomic<int64_t> mNowMs{1'000'000};
};

// Shared between the callback and the test thread. The mutex covers the fields while reports may
// arrive; first and threadName are read without it, but only after Stop().
struct Reports {
    std::mutex mutex;
    int calls = 0;
    double first[4] = {};
    std::string threadName;
};

// Keeps only the first report, since further periods may close before the test gets to Stop(). The
// thread's name is read before the mutex is taken, which keeps file access out of the locked part.
void Record(CNoxVideoStatistics*, const double report[4], void* user)
{
    auto* reports = static_cast<Reports*>(user);
    std::string comm;
    std::ifstream file("/proc/self/task/" + std::to_string(gettid()) + "/comm");
    std::getline(file, comm);
    std::lock_guard<std::mutex> guard(reports->mutex);
    if (reports->calls++ == 0) {
        for (int i = 0; i < 4; ++i)
            reports->first[i] = report[i];
        reports->threadName = comm;
    }
}

int Calls(Reports& reports)
{
    std::lock_guard<std::mutex> guard(reports.mutex);
    return reports.calls;
}

CNoxVideoStatisticsConfig Config(int intervalMs)
{
    CNoxVideoStatisticsConfig config;
    config.enabled = true;
    config.intervalMs = intervalMs;
    config.name = "test";
    return config;
}

} // namespace

TEST(CNoxVideoStatisticsConcurrency, PeriodRatesOfASteadyStream)
{
    ManualClockStatistics statistics;
    Reports reports;
    const CNoxVideoStatisticsConfig config = Config(5000);
    ASSERT_TRUE(statistics.Start(&config, &Record, &reports));

    // One frame of 1,000,000 bytes every 40 ms until a period has closed.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // The sleep gives the statistics thread real time to notice that the manual clock has moved.
    // The deadline uses the real clock, so a report that never comes ends in a failed assertion
    // and not in a hang.
    while (Calls(reports) == 0 && std::chrono::steady_clock::now() < deadline) {
        statistics.AddSample(1, 1000000);
        statistics.Advance(40);
        std::this_thread::sleep_for(1ms);
    }
    statistics.Stop();
    ASSERT_GE(Calls(reports), 1);
    // One sample per 40 ms is 1000 / 40 = 25 per second. The data rate counts units of 1024 bits:
    // 25 * 1,000,000 * 8 / 1024 = 195312.5. Index 0 is the rate of the period and index 2 the rate
    // since the start; both agree because the stream is steady.
    EXPECT_DOUBLE_EQ(reports.first[0], 25.0);
    EXPECT_DOUBLE_EQ(reports.first[1], 25.0 * 1000000 * 8 / 1024);
    EXPECT_DOUBLE_EQ(reports.first[2], 25.0);
    EXPECT_EQ(reports.threadName, "VideoStatistics");
}

// A manual clock that notes when the statistics thread reads it, which it
// does once a period has begun.
class WatchedClockStatistics : public ManualClockStatistics {
public:
    bool ThreadHasSeenAPeriod() const { return mSeen.load(); }

protected:
    // Clock reads made on the constructing thread are ignored, so that only a read by the
    // statistics thread sets the flag. The flag is mutable because this override is const.
    int64_t GetNowMs() const override
    {
        if (std::this_thread::get_id() != mOwner)
            mSeen = true;
        return ManualClockStatistics::GetNowMs();
    }

private:
    // Taken at construction, so the object has to be created on the thread that adds the samples.
    const std::thread::id mOwner = std::this_thread::get_id();
    mutable std::atomic<bool> mSeen{false};
};

TEST(CNoxVideoStatisticsConcurrency, SamplesWithoutElapsedTimeReportZeroRates)
{
    // Every sample of the period comes at one instant: no time has passed
    // for any rate, and none of them may reach the callback as a number
    // that is no rate at all.
    WatchedClockStatistics statistics;
    Reports reports;
    const CNoxVideoStatisticsConfig config = Config(1000);
    ASSERT_TRUE(statistics.Start(&config, &Record, &reports));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // Samples are added while the clock stands still, until the statistics thread has read it.
    // Only then does the clock jump by 1000 ms, exactly the interval, so the period can close
    // although all its samples share one instant.
    while (!statistics.ThreadHasSeenAPeriod() && std::chrono::steady_clock::now() < deadline) {
        statistics.AddSample(1, 1000);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(statistics.ThreadHasSeenAPeriod());
    statistics.Advance(1000);
    while (Calls(reports) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    statistics.Stop();
    ASSERT_GE(Calls(reports), 1);
    // Exact comparison is intended: a division by zero time would give infinity or NaN, and
    // neither equals 0.0.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(reports.first[i], 0.0) << i;
}

TEST(CNoxVideoStatisticsConcurrency, WithoutSamplesNoPeriodCloses)
{
    ManualClockStatistics statistics;
    Reports reports;
    const CNoxVideoStatisticsConfig config = Config(10);
    ASSERT_TRUE(statistics.Start(&config, &Record, &reports));
    // Moves the clock 10,000 ms in all, a thousand times the interval, and gives the thread about
    // 100 ms of real time. The lack of reports is therefore due to the lack of samples.
    for (int i = 0; i < 10; ++i) {
        statistics.Advance(1000);
        std::this_thread::sleep_for(10ms);
    }
    statistics.Stop();
    EXPECT_EQ(Calls(reports), 0);
}

TEST(CNoxVideoStatisticsConcurrency, SecondStartKeepsTheFirstConfiguration)
{
    ManualClockStatistics statistics;
    Reports first;
    Reports second;
    const CNoxVideoStatisticsConfig config = Config(100);
    ASSERT_TRUE(statistics.Start(&config, &Record, &first));
    // The second call returns true, yet its user pointer is not taken over: reports keep going to
    // first.
    EXPECT_TRUE(statistics.Start(&config, &Record, &second));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (Calls(first) == 0 && std::chrono::steady_clock::now() < deadline) {
        statistics.AddSample(1, 100);
        statistics.Advance(50);
        std::this_thread::sleep_for(1ms);
    }
    statistics.Stop();
    EXPECT_GE(Calls(first), 1);
    EXPECT_EQ(Calls(second), 0);
}

// Uses the class's own clock. No values are checked: the test passes when samples from three
// threads, before, during and after Stop(), do no harm and everything ends.
TEST(CNoxVideoStatisticsConcurrency, ProducersOnSeveralThreadsAndAStopMidway)
{
    CNoxVideoStatistics statistics;
    ASSERT_TRUE(statistics.Start("wall", 20, true));
    std::atomic<bool> done{false};
    std::thread producers[3];
    for (std::thread& producer : producers)
        producer = std::thread([&] {
            while (!done) {
                statistics.AddSample(1, 4096);
                std::this_thread::sleep_for(1ms);
            }
        });
    std::this_thread::sleep_for(100ms);
    statistics.Stop();
    // The producers keep calling AddSample for a while after Stop() has returned; done is set only
    // afterwards.
    std::this_thread::sleep_for(10ms);
    done = true;
    // Each thread must be joined before its std::thread is destroyed, which would otherwise
    // terminate the program.
    for (std::thread& producer : producers)
        producer.join();
}
