/*
 * Update is called for an output picture and feeds the statistics object, whose reports come back
 * through OnReport as the measured output rate. Pairs of input and output rates go into two
 * deques, which IsLagging averages. mRateMutex guards the reported rate, mMutex the deques and the
 * last sample time, and no method holds both at once.
 */
#include "engine/codecs/KTAVVideoDecoderRateMonitor.h"

#include "engine/queues/KTAVQueueStatistics.h"
#include "engine/units/KTAVUnitInputPin.h"

#include <numeric>

KTAVVideoDecoderRateMonitor::KTAVVideoDecoderRateMonitor()
{
    CNoxVideoStatisticsConfig config;
    config.name = "Decoder output";
    config.intervalMs = 1000;
    config.enabled = false;
    config.reportFlag = false;
    mOutputStatistics.Start(&config, &KTAVVideoDecoderRateMonitor::OnReport, this);
}

KTAVVideoDecoderRateMonitor::~KTAVVideoDecoderRateMonitor()
{
    // Stopped in the destructor's body, while the members still live, because the report callback
    // was given this object's pointer.
    mOutputStatistics.Stop();
}

void KTAVVideoDecoderRateMonitor::OnReport(CNoxVideoStatistics*, const double report[4], void* user)
{
    auto* monitor = static_cast<KTAVVideoDecoderRateMonitor*>(user);
    std::lock_guard<std::mutex> lock(monitor->mRateMutex);
    monitor->mOutputRate = report[0];
}

double KTAVVideoDecoderRateMonitor::GetMeasuredOutputRate() const
{
    std::lock_guard<std::mutex> lock(mRateMutex);
    return mOutputRate;
}

KTAVTimestamp KTAVVideoDecoderRateMonitor::Now() const
{
    return KTAVTimestamp::Now();
}

void KTAVVideoDecoderRateMonitor::Update(const std::shared_ptr<KTAVUnitInputPin>& inputPin)
{
    mOutputStatistics.AddSample(1, 0);
    const KTAVTimestamp now = Now();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The invalid start time is negative, so the first call just starts the clock: the
        // difference is 0 and it returns without a sample.
        if (mLastSampleTime.GetMicroseconds() < 0)
            mLastSampleTime = now;
        if ((now - mLastSampleTime).GetMicroseconds() <= mSamplingInterval.GetMicroseconds())
            return;
        // Moved on before the pin is asked, so a failed query waits a full interval too.
        mLastSampleTime = now;
    }
    // A picture that comes after the pins are gone takes no sample.
    if (!inputPin)
        return;
    KTAVQueueStatistics statistics;
    if (!inputPin->GetQueueStatistics(&statistics).Succeeded())
        return;
    if (statistics.frameRate > 10.0)
        AddSample(statistics.frameRate, GetMeasuredOutputRate());
}

void KTAVVideoDecoderRateMonitor::AddSample(double inputRate, double outputRate)
{
    // The negated comparisons turn away NaN as well.
    if (!(inputRate > 10.0) || !(outputRate > 10.0))
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    mInputRates.push_front(inputRate);
    mOutputRates.push_front(outputRate);
    if (mInputRates.size() > static_cast<size_t>(kWindow)) {
        mInputRates.pop_back();
        mOutputRates.pop_back();
    }
}

bool KTAVVideoDecoderRateMonitor::IsLagging() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mInputRates.size() < static_cast<size_t>(kWindow))
        return false;
    const double input = std::accumulate(mInputRates.begin(), mInputRates.end(), 0.0) / mInputRates.size();
    const double output = std::accumulate(mOutputRates.begin(), mOutputRates.end(), 0.0) / mOutputRates.size();
    // With input 60, output 50 gives 0.83 and lags, while 55 gives 0.92 and does not.
    return input > 45.0 && output / input < 0.9;
}
