#pragma once

#include "tests/support/KTAVTestSourceUnits.h"

#include <atomic>
#include <mutex>

// The Metal video renderer as the pipelines see it (sink type 3): the five
// properties a pipeline sets, each a real property with observers, and a
// record of every set by name.
class KTAVTestVideoRenderer : public KTAVPropertyRecorder<KTAVTestSink> {
public:
    explicit KTAVTestVideoRenderer(const KTAVSinkCreationDescriptor& descriptor);

    void SetAutoSelectGPU(bool value) { mAutoSelectGPU = value; }
    bool GetAutoSelectGPU() const { return mAutoSelectGPU; }
    void SetMaximumResolution(const KTCSizeInteger& size);
    KTCSizeInteger GetMaximumResolution() const;
    void SetSkipFrames(bool value) { mSkipFrames = value; }
    bool GetSkipFrames() const { return mSkipFrames; }
    void SetShowFrameRateOverlay(bool value) { mShowFrameRateOverlay = value; }
    bool GetShowFrameRateOverlay() const { return mShowFrameRateOverlay; }
    void SetEnableRendering(bool value) { mEnableRendering = value; }
    bool GetEnableRendering() const { return mEnableRendering; }

    static const KVCMap* GetPropertyList();

private:
    std::atomic<bool> mAutoSelectGPU{true};
    mutable std::mutex mSizeMutex;
    KTCSizeInteger mMaximumResolution;
    std::atomic<bool> mSkipFrames{false};
    std::atomic<bool> mShowFrameRateOverlay{false};
    std::atomic<bool> mEnableRendering{true};
};
