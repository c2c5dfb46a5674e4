/*
 * Measures how fast items and bytes arrive and reports it to a callback from a thread of its own,
 * once per interval. AddSample adds to the counters and recomputes four rates: items and kbit per
 * second for the current period, then the same two for the total. Run waits for a period to last
 * its interval, copies rates and settings out and calls back. mCounterMutex guards the counters,
 * rates and settings, mControlMutex keeps Start and Stop apart, and mThreadsInside holds the
 * destructor back until the thread has left.
 */
#include "portable-core/threads/CNoxVideoStatistics.h"

#include "portable-core/base/NoxSleep.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"
#include "portable-core/threads/NoxThreadFunctions.h"
#include "portable-core/time/NoxWallClock.h"

#include <cstdio>

namespace {

// Items and kbit per second since start; 0 while no time has passed, where a
// division would hand an infinite or undefined rate to the callback.
void ComputeRates(uint64_t items, uint64_t bytes, int64_t elapsedMs, double& itemRate, double& kbitRate)
{
    if (elapsedMs == 0) {
        itemRate = 0.0;
        kbitRate = 0.0;
        return;
    }
    const double elapsed = static_cast<double>(elapsedMs);
    itemRate = static_cast<double>(items) * 1000.0 / elapsed;
    // For example, 50 items and 128000 bytes in 2000 ms give 25 items and 500 kbit per second, a
    // kbit being 1024 bits.
    kbitRate = static_cast<double>(bytes) * 8.0 * 1000.0 / elapsed / 1024.0;
}

} // namespace

CNoxVideoStatistics::CNoxVideoStatistics()
{
    Reset();
}

CNoxVideoStatistics::~CNoxVideoStatistics()
{
    Stop();
    // A thread that outlived its stop (a callback that blocks) still uses this
    // object: wait until it has really left.
    while (mThreadsInside.load() != 0)
        SleepMilliseconds(10);
}

bool CNoxVideoStatistics::Start(const CNoxVideoStatisticsConfig* config, Callback callback, void* user)
{
    // Held across the whole start. Stop below locks it again, so this mutex has to be recursive.
    CNoxThreadMutexLocker control(mControlMutex);
    if (config == nullptr)
        return false;
    if (mStarted.load())
        return true;
    // Ends a leftover thread and resets everything, so the new settings must be stored after it.
    Stop();
    {
        CNoxThreadMutexLocker counters(mCounterMutex);
        mConfig = *config;
        mCallback = callback;
        mUser = user;
    }
    mStarted.store(true);
    char name[256];
    std::snprintf(name, sizeof name, "VideoStatisticsThreadProc (%s 0x%p)", config->name.c_str(),
                  static_cast<void*>(this));
    // Counted before the thread exists, as it may run and count itself out before Start returns.
    // Taken back when no thread was made.
    mThreadsInside.fetch_add(1);
    if (!mThread.Start(&CNoxVideoStatistics::ThreadProc, this, name))
        mThreadsInside.fetch_sub(1);
    return true;
}

bool CNoxVideoStatistics::Start(const std::string& name, int intervalMs, bool reportFlag)
{
    CNoxVideoStatisticsConfig config;
    config.enabled = true;
    config.intervalMs = intervalMs;
    config.name = name;
    config.reportFlag = reportFlag;
    config.alwaysReport = false;
    return Start(&config, nullptr, nullptr);
}

void CNoxVideoStatistics::Stop()
{
    CNoxThreadMutexLocker control(mControlMutex);
    if (mThread.IsRunning())
        mThread.Stop(2500, true, false);
    // Comes after the wait because the thread reads its settings and callback until it leaves.
    Reset();
}

void CNoxVideoStatistics::Reset()
{
    CNoxThreadMutexLocker counters(mCounterMutex);
    mConfig = CNoxVideoStatisticsConfig();
    mCallback = nullptr;
    mUser = nullptr;
    mStarted.store(false);
    mSampling.store(false);
    mPeriodItems = 0;
    mPeriodBytes = 0;
    // A start of 0 means that no sample has come yet, which both AddSample and Run test for.
    mPeriodStartMs = 0;
    mTotalItems = 0;
    mTotalBytes = 0;
    mTotalStartMs = 0;
    for (int i = 0; i < 4; ++i) {
        mReport[i] = 0.0;
        mRates[i] = 0.0;
    }
}

void CNoxVideoStatistics::AddSample(const int32_t counts[2])
{
    if (counts == nullptr || !mThread.IsRunning())
        return;
    mSampling.store(true);
    const int64_t now = GetNowMs();
    CNoxThreadMutexLocker counters(mCounterMutex);
    // A period (and the total) begins with its first sample, which only sets the start.
    if (mPeriodStartMs == 0) {
        mPeriodStartMs = now;
    } else {
        // With single items at 1000, 1040 and 1080 ms, 2 items count over 80 ms, which gives 25
        // per second; counting the first one too would give 37.5.
        mPeriodItems += static_cast<uint32_t>(counts[0]);
        mPeriodBytes += static_cast<uint64_t>(static_cast<uint32_t>(counts[1]));
    }
    if (mTotalStartMs == 0) {
        mTotalStartMs = now;
    } else {
        mTotalItems += static_cast<uint32_t>(counts[0]);
        mTotalBytes += static_cast<uint64_t>(static_cast<uint32_t>(counts[1]));
    }
    // Recomputed with each sample, so a report covers the time up to the last sample, not up to
    // the end of the interval.
    ComputeRates(mPeriodItems, mPeriodBytes, now - mPeriodStartMs, mRates[0], mRates[1]);
    ComputeRates(mTotalItems, mTotalBytes, now - mTotalStartMs, mRates[2], mRates[3]);
}

void CNoxVideoStatistics::AddSample(int32_t items, int32_t bytes)
{
    const int32_t counts[2] = {items, bytes};
    AddSample(counts);
}

std::string CNoxVideoStatistics::FormatReport(const double report[4], bool)
{
    char text[128];
    // The period's item rate alone picks the wording for both numbers: 48000 prints as 48.000 kHz,
    // 25 as 25.00 fps.
    if (report[0] >= 10000.0)
        std::snprintf(text, sizeof text, "Sample rate: %2.3f kHz (total %2.3f kHz)", report[0] / 1000.0,
                      report[2] / 1000.0);
    else
        std::snprintf(text, sizeof text, "Frame rate : %3.2f fps (total %3.2f fps)", report[0], report[2]);
    return text;
}

int64_t CNoxVideoStatistics::GetNowMs() const
{
    return GetTimeOfDayNs() / 1000000;
}

int64_t CNoxVideoStatistics::ThreadProc(void* user)
{
    auto* self = static_cast<CNoxVideoStatistics*>(user);
    self->Run();
    // Last touch of the object: after this the destructor may free it.
    self->mThreadsInside.fetch_sub(1);
    return 0;
}

void CNoxVideoStatistics::Run()
{
    // The name can be read without a lock, as the thread object stores it before creating the
    // thread.
    SetCurrentThreadName(mThread.GetName().c_str());
    while (!mThread.IsStopRequested()) {
        {
            CNoxThreadMutexLocker counters(mCounterMutex);
            mPeriodItems = 0;
            mPeriodBytes = 0;
            // Starts a new period while the totals run on. Until the next sample sets a start, the
            // loop below keeps waiting, so a silent stream brings no reports.
            mPeriodStartMs = 0;
        }
        // A period closes an interval after its first sample.
        for (;;) {
            if (mThread.IsStopRequested())
                return;
            int64_t start = 0;
            int64_t interval = 0;
            {
                CNoxThreadMutexLocker counters(mCounterMutex);
                start = mPeriodStartMs;
                interval = mConfig.intervalMs;
            }
            // With an interval of 1000 and a first sample at 5000 ms, the period closes at the
            // first check from 6000 ms on.
            if (start != 0 && GetNowMs() - start >= interval)
                break;
            SleepMilliseconds(10);
        }
        double report[4];
        CNoxVideoStatisticsConfig config;
        Callback callback = nullptr;
        void* callbackUser = nullptr;
        {
            // Takes rates and settings as one consistent set. The callback then runs without this
            // lock, so it may add samples itself and does not hold up AddSample when it is slow.
            CNoxThreadMutexLocker counters(mCounterMutex);
            for (int i = 0; i < 4; ++i)
                mReport[i] = report[i] = mRates[i];
            config = mConfig;
            callback = mCallback;
            callbackUser = mUser;
        }
        // The text belongs to the diagnostics, which are built and dropped.
        if (config.enabled && (config.alwaysReport || report[0] > 0.1))
            (void)FormatReport(report, config.reportFlag);
        if (callback != nullptr)
            callback(this, report, callbackUser);
    }
}
