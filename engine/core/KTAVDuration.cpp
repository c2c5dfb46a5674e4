#include "engine/core/KTAVDuration.h"

#include "engine/core/KTAVTimestamp.h"

#include <cmath>

namespace {

// Truncates toward zero; products beyond the 64-bit range stay at its ends.
int64_t SaturatingTruncate(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

} // namespace

int64_t KTAVScaleDuration(int64_t microseconds, double factor)
{
    return SaturatingTruncate(static_cast<double>(microseconds) * factor);
}

KTAVDuration KTAVDuration::operator*(double factor) const
{
    return KTAVDuration(KTAVScaleDuration(mMicroseconds, factor));
}

KTAVDuration KTAVDuration::operator/(double divisor) const
{
    return KTAVDuration(SaturatingTruncate(static_cast<double>(mMicroseconds) / divisor));
}

KTAVDuration& KTAVDuration::operator*=(double factor)
{
    *this = *this * factor;
    return *this;
}

KTAVDuration& KTAVDuration::operator/=(double divisor)
{
    *this = *this / divisor;
    return *this;
}

std::string KTAVDuration::ToString() const
{
    return KTAVTimestamp(*this).ToString();
}

std::string KTAVDuration::ToShortString() const
{
    return KTAVTimestamp(*this).ToShortString();
}
