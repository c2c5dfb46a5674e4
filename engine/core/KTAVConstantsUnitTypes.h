#pragma once

#include <cstdint>

// Type numbers of units that several layers look for by type.
constexpr int32_t kKTAVRecorderSinkType = 2;
constexpr int32_t kKTAVFilePlayerSourceType = 12;
