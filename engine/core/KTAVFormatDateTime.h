#pragma once

#include <cstdint>
#include <string>

// "%Y-%m-%d_%H:%M:%S" of a time in seconds since 1970 (0 meaning now), in local
// time or UTC; empty when the time cannot be broken down.
std::string KTAVFormatDateTime(bool local, int64_t secondsSince1970);
