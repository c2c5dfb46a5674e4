#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "portable-core/base/NoxClockHook.h"

// A manual wall clock for tests, installed for its lifetime: GetTimeOfDayNs
// answers its time, and SleepNanoseconds returns at once after moving the
// time on by the sleep (rounded up to whole microseconds, as a real sleep).
// So waits on deadlines run exactly and without real time passing. Sleeps
// are recorded, and an observer may act on each (add a source after the
// third wait, say). Safe to use from several threads; a sleeping thread
// yields so that the others get on.
class CNoxManualClock final : public INoxClockHook {
public:
    explicit CNoxManualClock(int64_t startNs = kDefaultStartNs);
    ~CNoxManualClock() override;
    CNoxManualClock(const CNoxManualClock&) = delete;
    CNoxManualClock& operator=(const CNoxManualClock&) = delete;

    int64_t Now() override;
    void Sleep(int64_t ns) override;

    void Advance(int64_t ns);
    void Set(int64_t ns);
    // The durations asked of SleepNanoseconds, in order.
    std::vector<int64_t> Sleeps();
    // Called after each sleep moved the clock, with the duration asked; on the
    // sleeping thread, without the clock's lock held.
    void SetSleepObserver(std::function<void(int64_t)> observer);

    // 2020-09-13, an ordinary time of day.
    static constexpr int64_t kDefaultStartNs = 1'600'000'000'000'000'000;

private:
    std::mutex mLock;
    int64_t mNow;
    std::vector<int64_t> mSleeps;
    std::function<void(int64_t)> mObserver;
    INoxClockHook* mPrevious;
};
