#pragma once

#include <cstdint>

// Test control of engine time: while a manual clock is set,
// KTAVTimestamp::Now answers its value instead of the monotonic clock.
// Only tests include this.
namespace KTAVTimestampTesting {

// Engine time becomes `microseconds` and stays there until moved.
void SetManualClock(int64_t microseconds);
void AdvanceManualClock(int64_t microseconds);
// Back to the monotonic clock.
void UseRealClock();

} // namespace KTAVTimestampTesting
