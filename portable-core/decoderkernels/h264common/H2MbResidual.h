#pragma once

#include "portable-core/decoderkernels/h264common/H2MbCoefficients.h"
#include "portable-core/decoderkernels/h264common/H2MbDcCoefficients.h"

#include <cstddef>
#include <cstdint>

// The residual of one macroblock as every H.264 kernel unit lays it out: the
// coefficient buffer with the DC buffer right behind it.
struct alignas(16) H2MbResidual {
    H2MbCoefficients mCoefficients;
    H2MbDcCoefficients mDc;
};
static_assert(sizeof(H2MbResidual) == 816);
static_assert(offsetof(H2MbResidual, mDc) == 768);

// Bit s set when residual block slot s had coefficients: bit 0 luma DC, 1-16
// the luma 4x4 blocks, 17-18 chroma DC, 19-26 chroma AC. Starts at 0 for each
// macroblock.
using H2CodedBlockMask = uint32_t;
