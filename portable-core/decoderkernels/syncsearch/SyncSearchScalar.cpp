// The scalar reference of the scanners: the window test at every start
// position in turn. It reads at most the first three (four) bytes after the
// blocks, within the contract's 16.
#include "portable-core/decoderkernels/syncsearch/SyncSearchKernels.h"
#include "portable-core/decoderkernels/syncsearch/SyncSearchWindow.h"

namespace {

template <SyncSearchKind Kind>
const uint8_t* ScanScalar(const uint8_t* buffer, int32_t blocks, uint32_t pattern)
{
    if (blocks <= 0)
        return nullptr;
    const int64_t positions = int64_t(blocks) * 32;
    uint32_t window = SyncSearchWindowAt<Kind>(buffer);
    for (int64_t i = 0; i < positions; ++i) {
        if (SyncSearchWindowMatches<Kind>(window, pattern))
            return buffer + i;
        window = SyncSearchNextWindow<Kind>(window, buffer[i + kSyncSearchWindowBytes<Kind>]);
    }
    return nullptr;
}

} // namespace

const SyncSearchKernelSet kSyncSearchScalar = {
    ScanScalar<SyncSearchKind::StartCode>,
    ScanScalar<SyncSearchKind::StartCodeOrEscape>,
    ScanScalar<SyncSearchKind::Escapable>,
    ScanScalar<SyncSearchKind::Pattern3>,
    ScanScalar<SyncSearchKind::Pattern4>,
};
