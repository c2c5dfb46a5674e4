#pragma once

#include "tests/support/KTAVPushLogSink.h"

#include <mutex>

// The NDI output sink as the pipelines see it (sink type 8): its two
// limits, "Corvane Maximum Resolution" (default 1920 x 1080) and "Corvane
// Maximum Frame Rate" (default 60.0), and a log of what the processor
// pushes to it.
class KTAVTestNDISink : public KTAVPushLogSink {
public:
    explicit KTAVTestNDISink(const KTAVSinkCreationDescriptor& descriptor);

    void SetMaximumResolution(const KTCSizeInteger& size);
    KTCSizeInteger GetMaximumResolution() const;
    void SetMaximumFrameRate(double rate);
    double GetMaximumFrameRate() const;

    static const KVCMap* GetPropertyList();

private:
    mutable std::mutex mLimitsMutex;
    KTCSizeInteger mMaximumResolution{1920, 1080};
    double mMaximumFrameRate = 60.0;
};
