#pragma once

#include <cstdint>

// A length of time in nanoseconds of the wall clock.
using LXDuration = int64_t;
