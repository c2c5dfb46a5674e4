#pragma once

#include "portable-core/decoderkernels/h264common/H2BackPicture.h"
#include "portable-core/decoderkernels/h264common/H2BackRecords.h"

#include <cstddef>
#include <cstdint>

// An interpolation function of the back end's tables: writes the prediction
// block of one motion record at dst and returns dst advanced past its rows.
using H2BackPredFn = uint8_t* (*)(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride,
                                  uint32_t index);

// The parameter block of the back-end kernels. The producer fills the rings;
// a kernel call consumes them from startMbAddr and writes stopMbAddr through
// its wrapper. The areas named decoder* belong to other units of the decoder.
struct alignas(16) H2BackParams {
    H2BackRing mbRing;      // 16-byte slots of H2BackMbRecord
    H2BackRing motionRing;  // 32-byte slots of H2BackMotionRecord
    uint8_t decoderArea0[256];
    H2BackWeightSet weightSets[3];  // frame, top field, bottom field
    H2BackPicture* picture;
    const uint8_t* intraShuffleTable;
    const int32_t* nextMbAddr;  // NextMbAddress of every macroblock address
    uint8_t* scratch;           // 16-byte aligned, at least kH2BackScratchBytes
    uint8_t decoderArea1[40];
    uint32_t pictureFlags;
    int32_t widthInMbs;
    int32_t decoderField0;
    int32_t refCountL0;
    int32_t startMbAddr;
    int32_t ringEmpty;
    int32_t decoderField1;
    int32_t endMbAddr;
    int32_t decoderField2;
    int32_t stopMbAddr;
    uint8_t decoderArea2[280];
    H2BackPredFn lumaPredFns[32];
    H2BackPredFn chromaPredFns[8];

    static constexpr int32_t kH2BackScratchBytes = 2880;
};
static_assert(offsetof(H2BackParams, weightSets) == 320);
static_assert(offsetof(H2BackParams, pictureFlags) == 512);
static_assert(offsetof(H2BackParams, lumaPredFns) == 832);
static_assert(sizeof(H2BackParams) == 1152);
