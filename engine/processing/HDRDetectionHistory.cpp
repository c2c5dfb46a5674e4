/*
 * Keeps a window of 0 and 1 samples and derives a decision with hysteresis from their sum.
 */
#include "engine/processing/HDRDetectionHistory.h"

#include <numeric>

void HDRDetectionHistory::Reset(uint8_t sample)
{
    mSamples.clear();
    if (mLength <= 0)
        return;
    mSamples.assign(static_cast<size_t>(mLength), sample);
}

void HDRDetectionHistory::Push(uint8_t sample)
{
    // With a length of 0 or less the window stays empty here, and Evaluate keeps answering 0.
    if (mSamples.empty()) {
        Reset(sample);
        return;
    }
    mSamples.push_back(sample);
    if (mSamples.size() > static_cast<size_t>(mLength))
        mSamples.pop_front();
}

uint8_t HDRDetectionHistory::Evaluate()
{
    const size_t length = mSamples.size();
    const size_t sum = std::accumulate(mSamples.begin(), mSamples.end(), size_t{0});
    // A mixed window matches neither branch and keeps this value: after 0, 0, 0 the samples 1, 1
    // still give 0, and a third 1 gives 1.
    uint8_t result = mLastResult;
    if (length == 0 || sum == 0 || mLength <= 0 || length < static_cast<size_t>(mLength))
        result = 0;
    else if (sum == length)
        result = 1;
    mLastResult = result;
    return result;
}
