#include "portable-core/base/NoxSyncFrame.h"

#include "portable-core/base/KTAVAssertionFailed.h"

// Until the bitstream parsers exist, no access unit is recognised as a sync
// frame: the answer of a parser that finds no parameter sets or IRAP unit.
bool IsSyncFrame(int codecType, const uint8_t* data, size_t length) {
    (void)data;
    (void)length;
    switch (codecType) {
        case kNoxCodecTypeH264:
        case kNoxCodecTypeHEVC:
            return false;
        default:
            KTAVAssertionFailed();
            return false;
    }
}
