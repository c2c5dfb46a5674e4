#pragma once

#include <cstdint>
#include <limits>

// A signed 64-bit time stamp. As a deadline it is an absolute wall-clock time
// in nanoseconds; the smallest value means already expired, the largest no
// limit.
using LXTimeStamp = int64_t;

constexpr LXTimeStamp kLXTimeStampExpired = std::numeric_limits<int64_t>::min();
constexpr LXTimeStamp kLXTimeStampUnlimited = std::numeric_limits<int64_t>::max();
