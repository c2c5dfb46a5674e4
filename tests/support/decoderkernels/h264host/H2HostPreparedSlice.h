#pragma once

#include "portable-core/decoderkernels/h264common/H2CabacStateRow.h"
#include "portable-core/decoderkernels/h264common/H2KernelKind.h"
#include "tests/support/decoderkernels/h264host/CH2HostScalingMatrices.h"

#include <cstdint>
#include <vector>

// The size and structure every slice of one picture shares; a slice whose
// parameter sets give another is refused before its addresses are walked.
struct H2HostPictureShape {
    int32_t widthInMbs = 0;
    int32_t sizeInMbs = 0;
    bool mbaff = false;
    bool field = false;
    bool operator==(const H2HostPictureShape&) const = default;
    static constexpr const char* kOther = "its picture's size or structure is not the first slice's";
};

// A slice made ready for a kernel: the kind that decodes it and every value
// the slice-level part of a context takes, with the slice data it reads.
struct H2HostPreparedSlice {
    H2KernelKind kind = H2KernelKind::CavlcI;
    bool cabac = false;
    bool mbaff = false;
    int view = 0;  // 0 frame, 1 top field, 2 bottom field
    int32_t picWidthInMbs = 0;
    int32_t picHeightInMbs = 0;  // of the structure
    int32_t picSizeInMbs = 0;
    int32_t mbAddr = 0;     // first_mb_in_slice x (1 + MbaffFrameFlag)
    int32_t endMbAddr = 0;  // at most picSizeInMbs
    int32_t qpY = 0;        // SliceQPY
    uint32_t flags = 0;     // mFlags
    uint32_t sliceTag = 0;
    int32_t chromaQpIndexOffset = 0;
    int32_t secondChromaQpIndexOffset = 0;
    int32_t numRefIdxL0ActiveMinus1 = 0;
    int32_t numRefIdxL1ActiveMinus1 = 0;
    std::vector<int32_t> nextMbAddr;  // NextMbAddress of every address
    // The RBSP after the NAL header, then 8 zero bytes; the first bit of
    // slice_data() and the end of the RBSP in bits.
    std::vector<uint8_t> data;
    int32_t bitPos = 0;
    int32_t bitLimit = 0;
    uint8_t cabacContexts[kH2CabacContextCount] = {};
    CH2HostScalingMatrices::Active scaling = {};

    H2HostPictureShape Shape() const { return {picWidthInMbs, picSizeInMbs, mbaff, view != 0}; }
};
