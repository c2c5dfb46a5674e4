/*
 * Compares rates after both sides pass through KTAVFrameRateHundredths, so 30000/1001 (2997) and
 * 30 (3000) stay apart.
 */
#include "engine/buffers/KTAVVideoFrameRateFps100.h"

#include <cstdint>

namespace {

int32_t Hundredths(KTAVVideoFrameRateFps_t rate)
{
    return KTAVFrameRateHundredths(rate);
}

} // namespace

bool KTAVVideoFrameRateFps100::operator==(KTAVVideoFrameRateFps_t rate) const { return Hundredths(mRate) == Hundredths(rate); }
// Rates within one hundredth are neither greater nor less: 59.941 and 59.948 both become 5994.
bool KTAVVideoFrameRateFps100::operator>(KTAVVideoFrameRateFps_t rate) const { return Hundredths(mRate) > Hundredths(rate); }
bool KTAVVideoFrameRateFps100::operator>=(KTAVVideoFrameRateFps_t rate) const { return Hundredths(mRate) >= Hundredths(rate); }
bool KTAVVideoFrameRateFps100::operator<(KTAVVideoFrameRateFps_t rate) const { return Hundredths(mRate) < Hundredths(rate); }
bool KTAVVideoFrameRateFps100::operator<=(KTAVVideoFrameRateFps_t rate) const { return Hundredths(mRate) <= Hundredths(rate); }
