#pragma once

#include "portable-core/decoderkernels/h264common/H2BitReader.h"
#include "portable-core/decoderkernels/h264common/H2DecodeTables.h"
#include "portable-core/decoderkernels/h264common/H2MacroblockQueue.h"
#include "portable-core/decoderkernels/h264common/H2MbWork.h"
#include "portable-core/decoderkernels/h264common/H2PictureRecord.h"

#include <cstddef>
#include <cstdint>

// The context of one front-end kernel call: the slice's parameters, the
// per-column neighbour arrays, the left cache, the tables, where records go,
// and the state a stop leaves for the next call of the same slice. The caller
// owns every block it points to; the kernels allocate nothing. The area after
// the kernels' fields is the owner's.
struct H2KernelContext {
    uint8_t* topCoeffCounts;  // 8 bytes per column
    uint8_t* topAbsMvd;       // CABAC P and B
    uint8_t* topIntraModes;   // 4 bytes per column, index column + 1
    uint16_t* topMbSummary;   // one word per column, index column + 1
    H2MbWork* leftCache;  // left edge data, the current 8x8 scale factors, scratch
    H2BitReader* bitReader;
    const void* dequantTables;
    const H2DecodeTables* tables;  // the front end's own block, in the shared layout
    H2MacroblockQueue* queue;
    H2PictureRecord* picture;
    uint32_t sliceTag;
    int32_t picWidthInMbs;
    int32_t picHeightInMbs;
    int32_t endMbAddr;
    int32_t lastMbColumn;
    int32_t qpY;
    uint32_t sliceFlags;  // the kH2Flag bits of H2SliceContext.h
    int32_t chromaQpIndexOffset;
    int32_t secondChromaQpIndexOffset;
    int32_t maxRefIdxL0;
    int32_t maxRefIdxL1;
    int32_t mbInfoStride;
    uint32_t result;
    uint8_t qpDeltaZeroBits;
    uint8_t topLeftUnavailable;
    uint16_t neighbourSummaries[4];
    uint8_t cabacTransitions[64 * 6];
    uint8_t cabacStates[1024];
    int64_t cabacWindow;
    uint32_t cabacRange;
    uint32_t cabacShift;
    uint32_t cabacResume;
    int32_t mbAddr;
    int32_t pendingSkipRun;
    int32_t pairFieldFlag;
    int32_t queueFull;
    uint8_t ownerArea[276];
};
static_assert(sizeof(H2KernelContext) == 1864);
static_assert(offsetof(H2KernelContext, cabacStates) == offsetof(H2KernelContext, cabacTransitions) + 384);
