#pragma once

#include <cstdint>

// The fraction nearest to `value` whose terms are both at most 255; true when
// it equals the value exactly. A value that is not finite gives 1/1, false.
bool ApproximateFraction(int32_t& numerator, int32_t& denominator, double value);
