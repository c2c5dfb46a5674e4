#pragma once

#include <cstdint>

// A steadily rising system tick count and the ratio that turns ticks into
// nanoseconds (ns = ticks * numerator / denominator).
uint64_t PosixAbsoluteTime();
void PosixAbsoluteTimebase(uint32_t& numerator, uint32_t& denominator);
