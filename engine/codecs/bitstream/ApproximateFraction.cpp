/*
 * Tries denominators upwards from 1, each with its nearest whole numerator, and keeps the smallest
 * error; on a tie the smaller denominator stays.
 */
#include "engine/codecs/bitstream/ApproximateFraction.h"

#include <cmath>

bool ApproximateFraction(int32_t& numerator, int32_t& denominator, double value) {
    numerator = 1;
    denominator = 1;
    if (!std::isfinite(value))
        return false;
    const double whole = std::round(value);
    if (whole == value && std::fabs(whole) <= 255) {
        numerator = static_cast<int32_t>(whole);
        return true;
    }
    double best = std::fabs(1.0 - value);
    for (int32_t i = 1; i <= 255; ++i) {
        const double d = std::round(i * value);
        if (d > 255)
            break;
        const double error = std::fabs(d / i - value);
        // For 0.75, 1/1 and 2/2 bring no gain, 2/3 does, and 3/4 is exact and ends the loop.
        if (error < best) {
            best = error;
            numerator = static_cast<int32_t>(d);
            denominator = i;
            if (error == 0)
                break;
        }
    }
    return best == 0;
}
