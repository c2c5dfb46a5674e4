#include "engine/buffers/KTAVVideoFrameRateFpsExact.h"

#include <cstdint>

KTAVVideoFrameRateFpsExact& KTAVVideoFrameRateFpsExact::operator=(KTAVVideoFrameRateFps_t rate)
{
    mRate = rate;
    return *this;
}

bool KTAVVideoFrameRateFpsExact::operator==(KTAVVideoFrameRateFps_t rate) const { return mRate == rate; }
bool KTAVVideoFrameRateFpsExact::operator!=(KTAVVideoFrameRateFps_t rate) const { return !(*this == rate); }
bool KTAVVideoFrameRateFpsExact::operator>(KTAVVideoFrameRateFps_t rate) const { return mRate > rate; }
bool KTAVVideoFrameRateFpsExact::operator>=(KTAVVideoFrameRateFps_t rate) const { return mRate >= rate; }
bool KTAVVideoFrameRateFpsExact::operator<(KTAVVideoFrameRateFps_t rate) const { return mRate < rate; }
bool KTAVVideoFrameRateFpsExact::operator<=(KTAVVideoFrameRateFps_t rate) const { return mRate <= rate; }

bool KTAVVideoFrameRateFpsExact::IsEqual(KTAVVideoFrameRateFps_t other, bool allow1001) const
{
    return IsEqual(mRate, other, allow1001);
}

bool KTAVVideoFrameRateFpsExact::IsEqual(KTAVVideoFrameRateFps_t a, KTAVVideoFrameRateFps_t b, bool allow1001)
{
    const int32_t ha = static_cast<int32_t>(a * 100.0);
    const int32_t hb = static_cast<int32_t>(b * 100.0);
    if (ha == hb)
        return true;
    if (!allow1001)
        return false;
    // Widened so that rates far above any real one cannot overflow.
    const int64_t wa = ha;
    const int64_t wb = hb;
    return wa == wb * 1000 / 1001 || wb == wa * 1000 / 1001;
}
