#pragma once

// Frames per second; 0 means no rate.
using KTAVVideoFrameRateFps_t = double;

// A frame rate compared exactly, as doubles.
class KTAVVideoFrameRateFpsExact {
public:
    KTAVVideoFrameRateFpsExact() = default;
    KTAVVideoFrameRateFpsExact(KTAVVideoFrameRateFps_t rate)
        : mRate(rate)
    {
    }
    KTAVVideoFrameRateFpsExact(const KTAVVideoFrameRateFpsExact&) = default;
    KTAVVideoFrameRateFpsExact& operator=(const KTAVVideoFrameRateFpsExact&) = default;

    virtual KTAVVideoFrameRateFpsExact& operator=(KTAVVideoFrameRateFps_t rate);
    virtual bool operator==(KTAVVideoFrameRateFps_t rate) const;
    // The negation of the (possibly overridden) equality.
    virtual bool operator!=(KTAVVideoFrameRateFps_t rate) const;
    virtual bool operator>(KTAVVideoFrameRateFps_t rate) const;
    virtual bool operator>=(KTAVVideoFrameRateFps_t rate) const;
    virtual bool operator<(KTAVVideoFrameRateFps_t rate) const;
    virtual bool operator<=(KTAVVideoFrameRateFps_t rate) const;

    KTAVVideoFrameRateFps_t GetRate() const { return mRate; }
    operator KTAVVideoFrameRateFps_t() const { return mRate; }

    // Equal in whole hundredths of a frame per second (truncated); with
    // allow1001 a rate and its 1000/1001 (NTSC) neighbour count as equal too.
    bool IsEqual(KTAVVideoFrameRateFps_t other, bool allow1001) const;
    static bool IsEqual(KTAVVideoFrameRateFps_t a, KTAVVideoFrameRateFps_t b, bool allow1001);

protected:
    KTAVVideoFrameRateFps_t mRate = 0.0;
};
