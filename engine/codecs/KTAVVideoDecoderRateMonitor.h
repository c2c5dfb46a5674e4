#pragma once

#include "engine/core/KTAVDuration.h"
#include "engine/core/KTAVTimestamp.h"
#include "portable-core/threads/CNoxVideoStatistics.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

class KTAVUnitInputPin;

// Tells whether a decoder falls behind its input: once a second (at most)
// it samples the input pin's frame rate and the rate of the decoder's
// output; over the last five samples where both passed 10 frames per
// second, an input above 45 whose output keeps below 90 % of it is lagging.
class KTAVVideoDecoderRateMonitor {
public:
    KTAVVideoDecoderRateMonitor();
    virtual ~KTAVVideoDecoderRateMonitor();
    KTAVVideoDecoderRateMonitor(const KTAVVideoDecoderRateMonitor&) = delete;
    KTAVVideoDecoderRateMonitor& operator=(const KTAVVideoDecoderRateMonitor&) = delete;

    // Counts one output picture and takes a sample when a second has passed.
    void Update(const std::shared_ptr<KTAVUnitInputPin>& inputPin);
    bool IsLagging() const;

    // One sample of the two rates, kept when both pass 10 frames per second.
    void AddSample(double inputRate, double outputRate);
    // The output rate the statistics thread measured last.
    double GetMeasuredOutputRate() const;

protected:
    // The engine's clock; tests step their own.
    virtual KTAVTimestamp Now() const;

private:
    static void OnReport(CNoxVideoStatistics* statistics, const double report[4], void* user);

    static constexpr int32_t kWindow = 5;
    const KTAVDuration mSamplingInterval = KTAVDuration::OneSecond();

    mutable std::mutex mMutex;
    std::deque<double> mInputRates;
    std::deque<double> mOutputRates;
    KTAVTimestamp mLastSampleTime = KTAVTimestamp::Invalid();

    mutable std::mutex mRateMutex;
    double mOutputRate = 0.0;
    CNoxVideoStatistics mOutputStatistics;
};
