#pragma once

#include <cstdint>

// Time epochs by index, -3 to 3: 1601-01-01, 1899-12-30, 1904-01-01,
// 1970-01-01 (0), 1980-01-01, 1980-01-06, 2001-01-01. The current epoch is
// process-wide and starts at 3 (2001-01-01).
void NoxSetTimeEpoch(int index);
int NoxGetTimeEpoch();

// The seconds to add to a count from epoch `index` to make it a count from
// the current epoch. An index outside -3..3 counts as 1970-01-01; a current
// index outside that range subtracts nothing.
int64_t NoxEpochOffsetSeconds(int index);
