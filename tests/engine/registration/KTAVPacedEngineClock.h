#pragma once

// Engine time for the tests over real units that keeps pace with the
// engine. It follows the monotonic clock, but moves on only while every
// running processor has made the pictures and sound blocks due so far and
// no unit's threaded input queue holds a buffer. A busy machine so slows
// engine time down instead of making the encoders drop what they cannot
// take in time: what a test records depends on engine time alone, and on
// an idle machine engine time is real time.

#include "engine/core/KTAVTimestamp.h"
#include "engine/core/testing/KTAVTimestampTesting.h"
#include "engine/manager/KTAVManager.h"
#include "engine/pipelines/KTAVProcessor.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "tests/support/TestWaitUntil.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>

class KTAVPacedEngineClock {
public:
    KTAVPacedEngineClock()
        : mOffset(KTAVTimestamp::MonotonicMicroseconds() - KTAVTimestamp::Now().GetMicroseconds())
    {
        KTAVTimestampTesting::SetManualClock(KTAVTimestamp::MonotonicMicroseconds() - mOffset);
        mDriver = std::thread([this] { Drive(); });
    }

    ~KTAVPacedEngineClock()
    {
        mStop.store(true);
        mDriver.join();
        KTAVTimestampTesting::UseRealClock();
    }

    KTAVPacedEngineClock(const KTAVPacedEngineClock&) = delete;
    KTAVPacedEngineClock& operator=(const KTAVPacedEngineClock&) = delete;

    // Lets engine time run on to `microseconds` (not back) and returns once
    // it is there and everything due until then has been delivered; engine
    // time then stands still until Run. False when that took longer than
    // the patience of the tests.
    bool RunUntil(int64_t microseconds)
    {
        mLimit.store(std::max(microseconds, Now()));
        return TestWaitUntil([&] { return Now() >= mLimit.load() && CaughtUp(Now()); },
                             std::chrono::seconds(300));
    }

    // Holds engine time where it is, once everything due is delivered.
    bool Hold() { return RunUntil(Now()); }

    // Engine time follows the monotonic clock again, at the engine's pace.
    void Run() { mLimit.store(std::numeric_limits<int64_t>::max()); }

    static int64_t Now() { return KTAVTimestamp::Now().GetMicroseconds(); }

    // Every running processor has made what is due at `now`, and every
    // threaded input queue is empty.
    static bool CaughtUp(int64_t now)
    {
        for (const KTAVUnitPtr& unit : KTAVManager::GetInstance()->GetAllUnits()) {
            if (const auto* processor = dynamic_cast<const KTAVProcessor*>(unit.get())) {
                const int64_t due = now - processor->GetDelayMsec() * 1000;
                if (processor->GetUnitState() == KTAVUnitStateRunning
                    && (processor->GetVideoDueTime().GetMicroseconds() <= due
                        || processor->GetAudioDueTime().GetMicroseconds() <= due))
                    return false;
            }
            for (int index = 0; index < unit->GetNumInputPins(); ++index) {
                const auto pin = unit->GetInputPin(index);
                const auto queue = pin ? pin->GetQueue() : nullptr;
                const bool threaded = pin && (pin->GetQueueMode() == KTAVPinQueueModeThreaded
                                              || pin->GetQueueMode() == KTAVPinQueueModeThreadedBlocking);
                if (threaded && queue && queue->GetBufferCount() > 0)
                    return false;
            }
        }
        return true;
    }

private:
    // A step is shorter than a picture or a sound block, so that each step
    // has the processors make at most one of each.
    static constexpr int64_t kStep = 10000;

    void Drive()
    {
        while (!mStop.load()) {
            const int64_t now = Now();
            const int64_t target =
                std::min({KTAVTimestamp::MonotonicMicroseconds() - mOffset, now + kStep, mLimit.load()});
            if (target > now && CaughtUp(now))
                KTAVTimestampTesting::SetManualClock(target);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The monotonic clock minus engine time when the clock was made.
    const int64_t mOffset;
    std::atomic<int64_t> mLimit{std::numeric_limits<int64_t>::max()};
    std::atomic<bool> mStop{false};
    std::thread mDriver;
};
