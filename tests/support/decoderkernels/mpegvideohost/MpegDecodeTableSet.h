#pragma once

#include "tests/support/decoderkernels/mpegvideohost/MpegVideoLookupTables.h"

#include <array>
#include <cstdint>

// Every picture-independent decode table of the MPEG video slice kernels in
// one read-only set, built once and shared by all pictures, slices and
// threads. The kernels' table records point into it.
struct alignas(16) MpegDecodeTableSet {
    MpegIdctConstantValues idctConstants;
    int16_t lumaOverflowThreshold[8];  // 255 in every lane
    alignas(16) std::array<uint8_t, 128> scanTables;
    std::array<uint8_t, 1024> addressIncrementCodes;
    std::array<uint8_t, 37> addressIncrementLengths;
    std::array<uint8_t, 512> codedBlockPatternCodes;
    std::array<uint8_t, 64> codedBlockPatternLengths;
    std::array<uint8_t, 1024> motionCodes;
    std::array<uint8_t, 33> motionCodeLengths;
    alignas(16) std::array<uint16_t, 768> coefficientTables[2];  // B-14, B-15
    MpegDcSizeTableValues dcSizeTables[3];                        // luma, Cb, Cr
    std::array<uint8_t, 64> quantiserScaleTable;

    static const MpegDecodeTableSet& Get();
};
