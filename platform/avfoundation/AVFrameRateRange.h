#pragma once

// One range of frame rates a format supports.
class AVFrameRateRange {
public:
    AVFrameRateRange(double minFrameRate, double maxFrameRate)
        : mMinFrameRate(minFrameRate), mMaxFrameRate(maxFrameRate)
    {
    }

    double minFrameRate() const { return mMinFrameRate; }
    double maxFrameRate() const { return mMaxFrameRate; }

private:
    double mMinFrameRate;
    double mMaxFrameRate;
};
