/*
 * Keeps a process-wide epoch index and computes the shift between epochs as a difference of two
 * table offsets.
 */
#include "portable-core/time/NoxTimeEpoch.h"

#include <atomic>

namespace {

// Each epoch's start in seconds from 1970-01-01, for indices -3 to 3.
constexpr int64_t kEpochOffsets[7] = {-11644473600, -2209161600, -2082844800, 0, 315532800, 315964800, 978307200};

std::atomic<int> sCurrentEpoch{3};

int64_t OffsetOf(int index)
{
    // Index -3 maps to table slot 0. NoxSetTimeEpoch stores its argument unchecked, so this range
    // test is what keeps the lookup inside the table.
    return (index >= -3 && index <= 3) ? kEpochOffsets[index + 3] : 0;
}

} // namespace

void NoxSetTimeEpoch(int index)
{
    sCurrentEpoch.store(index, std::memory_order_relaxed);
}

int NoxGetTimeEpoch()
{
    return sCurrentEpoch.load(std::memory_order_relaxed);
}

int64_t NoxEpochOffsetSeconds(int index)
{
    // From index 0 with current index 3 this gives 0 - 978307200.
    return OffsetOf(index) - OffsetOf(NoxGetTimeEpoch());
}
