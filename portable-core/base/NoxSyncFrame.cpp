/*
 * Holds one replaceable parser callback per codec in an atomic slot, which queries read and run.
 */
#include "portable-core/base/NoxSyncFrame.h"

#include <atomic>

#include "portable-core/base/KTAVAssertionFailed.h"

namespace {

std::atomic<NoxSyncFrameTest> gTests[2];

}  // namespace

void NoxSetSyncFrameTest(int codecType, NoxSyncFrameTest test) {
    if (codecType != kNoxCodecTypeH264 && codecType != kNoxCodecTypeHEVC) {
        KTAVAssertionFailed();
        return;
    }
    gTests[codecType - 1].store(test);
}

bool IsSyncFrame(int codecType, const uint8_t* data, size_t length) {
    if (codecType != kNoxCodecTypeH264 && codecType != kNoxCodecTypeHEVC) {
        KTAVAssertionFailed();
        return false;
    }
    // A single load serves both the null check and the call, so a concurrent removal cannot slip a
    // null in between.
    const NoxSyncFrameTest test = gTests[codecType - 1].load();
    return test && data ? test(data, length) : false;
}
