#pragma once

#include "portable-core/decoderkernels/h264common/H2CabacStateRow.h"
#include "tests/support/decoderkernels/h264host/H2HostPreparedSlice.h"

#include <array>
#include <cstdint>
#include <vector>

// A bin of hand-made CABAC slice data: a decision on context ctxIdx, or,
// with ctxIdx kH2HostTerminateBin, a terminate bin.
struct H2HostBin {
    int ctxIdx;
    uint32_t value;
};
inline constexpr int kH2HostTerminateBin = -2;

// Replaces the slice's data by the bins, coded from the slice's initial
// contexts and closed by end_of_slice_flag 1, with eight zero bytes after
// them. contexts ends as the encoder's final contexts.
void EncodeH2HostBinSlice(H2HostPreparedSlice& slice, const std::vector<H2HostBin>& bins,
                          std::array<uint8_t, kH2CabacContextCount>& contexts);
