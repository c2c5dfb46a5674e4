#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

// The last HDR samples of a source (1 HDR, 0 not) over a window of N, and
// the decision they give: HDR once the window is full of HDR samples, not
// HDR once it holds none, the previous decision while it is mixed.
class HDRDetectionHistory {
public:
    explicit HDRDetectionHistory(int32_t length) : mLength(length) {}

    // N copies of the sample; nothing when N <= 0.
    void Reset(uint8_t sample);
    // The first sample fills the window; later ones push the oldest out.
    void Push(uint8_t sample);
    // 0 for an empty, short or all-0 window, 1 for an all-1 window, else the
    // previous decision; kept as the new previous decision.
    uint8_t Evaluate();

    int32_t GetLength() const { return mLength; }
    size_t GetSampleCount() const { return mSamples.size(); }

private:
    int32_t mLength;
    std::deque<uint8_t> mSamples;
    uint8_t mLastResult = 0;
};
