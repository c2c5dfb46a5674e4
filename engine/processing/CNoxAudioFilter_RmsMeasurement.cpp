/*
 * Keeps a running sum beside the stored squares, so the mean costs one division however long the
 * window is; both methods lock because sum and history must change together.
 */
#include "engine/processing/CNoxAudioFilter_RmsMeasurement.h"

#include "portable-core/threads/CNoxThreadMutexLocker.h"

// The history starts with one zero that counts as a sample until it is pushed out: with a length
// of 480 (10 ms at 48000 Hz), a first sample of 0.5 gives 0.25 / 2 = 0.125.
CNoxAudioFilter_RmsMeasurement::CNoxAudioFilter_RmsMeasurement(int windowMs, const RateAndChannels& stream)
    : mSampleRate(stream.sampleRate),
      mChannelCount(stream.channelCount),
      mWindow(windowMs),
      mWindowLength(static_cast<int32_t>(static_cast<int64_t>(windowMs) * stream.sampleRate / 1000)),
      mHistory(1, 0.0)
{
}

double CNoxAudioFilter_RmsMeasurement::Process(double sample)
{
    CNoxThreadMutexLocker lock(mMutex);
    // The oldest square leaves before the new one enters, so the size stops at the length; a
    // length of 0 still keeps one square.
    if (!mHistory.empty() && mWindowLength <= static_cast<int64_t>(mHistory.size())) {
        mSumOfSquares -= mHistory.front();
        mHistory.pop_front();
    }
    const double square = sample * sample;
    mHistory.push_back(square);
    mSumOfSquares += square;
    return sample;
}

double CNoxAudioFilter_RmsMeasurement::GetMeanSquare()
{
    CNoxThreadMutexLocker lock(mMutex);
    return mHistory.empty() ? 0.0 : mSumOfSquares / static_cast<double>(mHistory.size());
}
