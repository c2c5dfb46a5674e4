#pragma once

#include "portable-core/threads/CNoxThread.h"
#include "portable-core/threads/CNoxThreadMutex.h"
#include "portable-core/threads/CNoxVideoStatisticsConfig.h"

#include <atomic>
#include <cstdint>
#include <string>

// Measures how many items (frames or samples) and bytes per second pass a
// point. Producers add samples from any thread; a thread of its own closes a
// period every interval and hands the rates to an optional callback.
class CNoxVideoStatistics {
public:
    // report: period items/s, period kbit/s, total items/s, total kbit/s.
    using Callback = void (*)(CNoxVideoStatistics* statistics, const double report[4], void* user);

    CNoxVideoStatistics();
    virtual ~CNoxVideoStatistics();

    CNoxVideoStatistics(const CNoxVideoStatistics&) = delete;
    CNoxVideoStatistics& operator=(const CNoxVideoStatistics&) = delete;

    // False for a null configuration; an object already started keeps its
    // first configuration and answers true.
    bool Start(const CNoxVideoStatisticsConfig* config, Callback callback, void* user);
    bool Start(const std::string& name, int intervalMs, bool reportFlag);
    void Stop();
    void Reset();

    // counts: items, bytes. Ignored while the statistics thread does not run.
    void AddSample(const int32_t counts[2]);
    void AddSample(int32_t items, int32_t bytes);

    // The one-line report of a period's rates.
    static std::string FormatReport(const double report[4], bool reportFlag);

protected:
    // Wall-clock milliseconds.
    virtual int64_t GetNowMs() const;

private:
    static int64_t ThreadProc(void* user);
    void Run();

    CNoxVideoStatisticsConfig mConfig;
    Callback mCallback = nullptr;
    void* mUser = nullptr;
    CNoxThreadMutex mControlMutex{true};
    CNoxThread mThread{false};
    std::atomic<bool> mStarted{false};
    std::atomic<bool> mSampling{false};
    // Statistics threads that may still use this object.
    std::atomic<int> mThreadsInside{0};

    CNoxThreadMutex mCounterMutex{true};
    uint32_t mPeriodItems = 0;
    uint64_t mPeriodBytes = 0;
    int64_t mPeriodStartMs = 0;
    uint32_t mTotalItems = 0;
    uint64_t mTotalBytes = 0;
    int64_t mTotalStartMs = 0;
    double mReport[4] = {};
    double mRates[4] = {};
};
