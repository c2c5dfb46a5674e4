#pragma once

#include <cmath>
#include <cstdint>

// A double truncated toward zero into 32 bits, as the layout arithmetic
// needs it: NaN gives 0 and values beyond the range the nearest limit, so
// damaged margins never reach an undefined conversion.
inline int32_t TruncateToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
