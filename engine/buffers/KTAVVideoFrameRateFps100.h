#pragma once

#include "engine/buffers/KTAVVideoFrameRateFpsExact.h"

// A frame rate whose comparisons work on whole hundredths of a frame per
// second, truncated toward zero: 29.97 and 29.979 are equal.
class KTAVVideoFrameRateFps100 : public KTAVVideoFrameRateFpsExact {
public:
    using KTAVVideoFrameRateFpsExact::KTAVVideoFrameRateFpsExact;
    using KTAVVideoFrameRateFpsExact::operator=;

    bool operator==(KTAVVideoFrameRateFps_t rate) const override;
    bool operator>(KTAVVideoFrameRateFps_t rate) const override;
    bool operator>=(KTAVVideoFrameRateFps_t rate) const override;
    bool operator<(KTAVVideoFrameRateFps_t rate) const override;
    bool operator<=(KTAVVideoFrameRateFps_t rate) const override;
};
