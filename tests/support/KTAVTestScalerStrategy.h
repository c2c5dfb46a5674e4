#pragma once

#include "engine/buffers/KTAVVideoScalerStrategy.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

// A plain scaler for tests: nearest-neighbour scaling of RAM pictures in
// "NV12", "YUY2", "BGRA", "RGBA" or "RGB3" into an "RGB3" destination
// (YUV through full-range BT.601, which is close enough to look at). Other
// pairs give ErrNotImplemented.
class KTAVTestScalerStrategy : public KTAVVideoScalerStrategy {
public:
    KTAVResult Scale(const KTAVMediaBufferPtr& source, const KTAVMediaBufferPtr& destination,
                     int32_t quality) override;

    // Makes Scale wait until Release is called (to hold an asynchronous
    // writer in the middle of its work).
    void HoldUntilReleased();
    void Release();
    // Returns once a Scale call is waiting at the hold.
    void WaitUntilHeld();

    int32_t GetCalls() const { return mCalls.load(); }
    int32_t GetLastQuality() const { return mLastQuality.load(); }

private:
    std::atomic<int32_t> mCalls{0};
    std::atomic<int32_t> mLastQuality{-1};
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mHold = false;
    bool mHeld = false;
};

// Installs a factory that answers strategy for algorithm 0, and puts the
// earlier factory back when it goes.
class KTAVScopedScalerFactory {
public:
    explicit KTAVScopedScalerFactory(std::shared_ptr<KTAVVideoScalerStrategy> strategy);
    ~KTAVScopedScalerFactory();
    KTAVScopedScalerFactory(const KTAVScopedScalerFactory&) = delete;
    KTAVScopedScalerFactory& operator=(const KTAVScopedScalerFactory&) = delete;

private:
    KTAVVideoScalerStrategy::Factory mPrevious;
};
