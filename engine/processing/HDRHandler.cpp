/*
 * Runs a detection thread that works on a shared State instead of the handler, so it does not
 * depend on the handler's lifetime. The constructor fills the State and hands the thread a
 * reference of its own; DetectionLoop then alternates a pass and a timed wait until stop is set or
 * the source is gone. A pass takes a strong reference to the source, samples it, gets a decision
 * from HDRDetectionHistory, applies it and drops the reference before waiting. TriggerDetection
 * and the destructor each set a flag under the State's mutex and then notify, which ends the wait.
 */
#include "engine/processing/HDRHandler.h"

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/processing/HDRDetectionHistory.h"
#include "engine/processing/testing/HDRHandlerTesting.h"
#include "engine/units/KTAVSource.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/NoxThreadFunctions.h"
#include "portable-core/time/NoxMonotonicClock.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace {

constexpr int kDriveConverterMode = 2;
constexpr int32_t kDefaultWindowLength = 3;
constexpr double kSampleIntervalMs = 500.0;
constexpr int kStopTimeoutMs = 10000;
constexpr int32_t kFilterTypeVideoBufferConverter = 3;

// 0 means not set, and the getters then answer 500 and 100 ms. A handler copies the values in its
// constructor, so a change reaches only handlers made later.
std::atomic<int64_t> sPassIntervalMs{0};
std::atomic<int64_t> sWaitStepMs{0};

} // namespace

struct HDRHandler::State {
    int32_t mMode = 0;
    // Weak, so that the waiting thread does not keep the source alive.
    std::weak_ptr<KTAVSource> mSource;
    std::string mSourceName;
    std::chrono::milliseconds passInterval{500};
    std::chrono::milliseconds waitStep{100};
    std::atomic<bool> mTriggered{false};
    std::atomic<bool> stop{false};
    std::atomic<int64_t> passes{0};
    // Wakes the wait at a trigger or a stop.
    std::mutex mutex;
    std::condition_variable wake;
};

void HDRHandlerTesting::SetPassTiming(std::chrono::milliseconds interval, std::chrono::milliseconds step)
{
    sPassIntervalMs.store(interval.count());
    sWaitStepMs.store(step.count());
}

std::chrono::milliseconds HDRHandler::GetPassInterval()
{
    const int64_t ms = sPassIntervalMs.load();
    return std::chrono::milliseconds(ms > 0 ? ms : 500);
}

std::chrono::milliseconds HDRHandler::GetWaitStep()
{
    const int64_t ms = sWaitStepMs.load();
    return std::chrono::milliseconds(ms > 0 ? ms : 100);
}

HDRHandler::HDRHandler(const std::shared_ptr<KTAVSource>& source, int32_t mode) : mState(std::make_shared<State>())
{
    mState->mMode = mode;
    mState->mSource = source;
    mState->mSourceName = source ? source->GetFriendlyName() : std::string();
    mState->passInterval = GetPassInterval();
    mState->waitStep = GetWaitStep();
    // The thread reads mode, source, name and timing without a lock, so they must be in place
    // before it starts.
    if (!StartDetectionThread())
        KTAVAssertionFailed();
}

HDRHandler::~HDRHandler()
{
    {
        // Taking the mutex closes the gap between the loop's test of the flag and its wait, where
        // a notification would go unheard.
        std::lock_guard<std::mutex> lock(mState->mutex);
        mState->stop.store(true);
    }
    mState->wake.notify_all();
    // The source can end on the detection thread itself when that thread
    // held its last reference: it cannot wait for itself, and it touches
    // nothing of this object once the pass is over.
    if (mThread.GetThreadID() == GetCurrentThreadID()) {
        mThread.Stop(0, false, false);
        return;
    }
    if (!mThread.Stop(kStopTimeoutMs, true, false))
        KTAVAssertionFailed();
}

// The thread entry takes one plain pointer, so a shared_ptr on the heap carries the reference
// across. ThreadEntry frees it after a successful start, this method after a failed one.
bool HDRHandler::StartDetectionThread()
{
    // The thread holds the state for as long as it runs.
    auto* state = new std::shared_ptr<State>(mState);
    if (mThread.Start(&HDRHandler::ThreadEntry, state, GetThreadName().c_str()))
        return true;
    delete state;
    return false;
}

int64_t HDRHandler::ThreadEntry(void* user)
{
    // The reference moves to the thread's own stack, and the emptied carrier is freed before the
    // loop begins.
    std::shared_ptr<State> state = std::move(*static_cast<std::shared_ptr<State>*>(user));
    delete static_cast<std::shared_ptr<State>*>(user);
    SetCurrentThreadName(("HDRHandler Detection Thread <" + state->mSourceName + ">").c_str());
    DetectionLoop(state);
    return 0;
}

int32_t HDRHandler::GetWindowLength(bool hasHysteresis, int64_t hysteresisMsec)
{
    if (!hasHysteresis || hysteresisMsec == -1)
        return kDefaultWindowLength;
    // A started interval counts in full: 1200 ms gives 2.4 and so 3 samples, 500 ms gives 1. A
    // hysteresis of 0 gives a length of 0, with which the history answers 0 for any sample.
    return static_cast<int32_t>(std::ceil(static_cast<double>(hysteresisMsec) / kSampleIntervalMs));
}

void HDRHandler::DetectionLoop(const std::shared_ptr<State>& state)
{
    int32_t length = kDefaultWindowLength;
    if (std::shared_ptr<KTAVSource> source = state->mSource.lock()) {
        // Read once when the thread starts; a later change of the property does not resize the
        // window.
        const bool has = source->HasProperty(kKTAVPropSourceIntervalHDRHysteresisMsec);
        length = GetWindowLength(has, has ? source->GetIntProperty(kKTAVPropSourceIntervalHDRHysteresisMsec) : -1);
    }
    HDRDetectionHistory history(length);
    uint8_t previousDecision = 0;
    bool previousToneMapping = false;
    bool firstPass = true;

    while (!state->stop.load()) {
        {
            // The strong reference lasts for this block only. A null one means that the source has
            // gone, and the thread ends.
            std::shared_ptr<KTAVSource> source = state->mSource.lock();
            if (!source)
                return;
            const uint8_t sample = source->GetBoolProperty(kKTAVPropVideoIsHDR) ? 1 : 0;
            // Filling the window with the fresh sample makes it uniform, so Evaluate follows that
            // sample at once instead of waiting for a window of equal ones.
            if (state->mTriggered.load())
                history.Reset(sample);
            history.Push(sample);
            const uint8_t decision = history.Evaluate();
            const bool changed = decision != previousDecision;
            const bool toneMapping = source->HasProperty(kKTAVPropDeviceHDRToneMapping)
                                     && source->GetBoolProperty(kKTAVPropDeviceHDRToneMapping);
            // The first decision counts as news even when it equals the initial 0. firstPass is
            // cleared only in mode 2; in other modes it stays set and each pass reports.
            const bool report = firstPass || changed;
            if ((toneMapping != previousToneMapping || report) && state->mMode == kDriveConverterMode) {
                // HDR turns the conversion on, or off when the device tone-maps; without either it
                // is turned off. With device tone mapping but no HDR the converter keeps its
                // setting.
                if (decision == 1 || !toneMapping) {
                    KTAVUnitPtr converter;
                    KTAVResult found = KTAVManager::GetInstance()->FindFilter(kFilterTypeVideoBufferConverter,
                                                                              converter, source, "");
                    if (found.Succeeded() && converter) {
                        converter->SetBoolProperty(kKTAVPropHDRToSDREnable, decision == 1 && !toneMapping);
                    } else {
                        found = KTAVResult(KTAVResult::ErrNotFound, "%s() - VideoBufferConverter not found",
                                           "DetectionLoop");
                        found.LogIfFailed("%s", state->mSourceName.c_str());
                    }
                }
                firstPass = false;
            }
            previousDecision = decision;
            if (report)
                source->SetBoolProperty(kKTAVPropVideoIsHDR, decision == 1, true);
            previousToneMapping = toneMapping;
        }
        // The source reference has been dropped by now. If it was the last one, the handler's
        // destructor may have run on this thread and set stop, and the loop then ends without
        // waiting.
        state->passes.fetch_add(1);

        // The wait runs on the monotonic clock, so a step of the wall clock
        // cannot stall it.
        state->mTriggered.store(false);
        const int64_t start = GetMonotonicTimeNs();
        std::unique_lock<std::mutex> lock(state->mutex);
        // Each step tests both flags and the elapsed time again, so a spurious wake-up costs one
        // more round and nothing else. The mutex is held except while waiting, as the setters of
        // the flags rely on.
        while (!state->stop.load() && !state->mTriggered.load()) {
            const auto elapsed = std::chrono::nanoseconds(GetMonotonicTimeNs() - start);
            if (elapsed >= state->passInterval)
                break;
            state->wake.wait_for(lock, state->waitStep);
        }
    }
}

void HDRHandler::TriggerDetection()
{
    {
        // The same order as in the destructor: flag under the mutex, then the notification.
        std::lock_guard<std::mutex> lock(mState->mutex);
        mState->mTriggered.store(true);
    }
    mState->wake.notify_all();
}

int HDRHandler::GetMode() const
{
    return mState->mMode;
}

const std::string& HDRHandler::GetSourceName() const
{
    return mState->mSourceName;
}

std::string HDRHandler::GetThreadName() const
{
    return "HDRHandler Detection Thread <" + mState->mSourceName + ">";
}

std::shared_ptr<KTAVSource> HDRHandler::GetSource() const
{
    // Null once the source has gone.
    return mState->mSource.lock();
}

int64_t HDRHandler::GetPassCount() const
{
    return mState->passes.load();
}
