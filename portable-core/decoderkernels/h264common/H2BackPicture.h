#pragma once

#include "portable-core/decoderkernels/h264common/H2BackFrameBuffers.h"
#include "portable-core/decoderkernels/h264common/H2DeblockSliceInfo.h"

#include <cstddef>
#include <cstdint>

struct H2DeblockMbInfo;
struct H2DeblockTables;

// The picture being decoded: the back end reads only `frameBuffers`; the
// deblocking filter reads the rest and adds to `bsCounts`. The areas named
// decoder* belong to other units of the decoder.
struct H2BackPicture {
    uint8_t decoderHead[64];
    uint32_t bsCounts[5];
    uint8_t decoderArea0[4];
    const H2DeblockMbInfo* mbInfo;
    uint8_t decoderArea1[8];
    H2BackFrameBuffers* frameBuffers;
    const H2DeblockTables* filterTables;
    uint8_t decoderArea2[8];
    int32_t mbCount;
    int32_t decoderField0;
    uint32_t pictureFlags;
    int32_t widthInMbs;
    int32_t sliceCount;
    int32_t decoderField1;
    int32_t filterSkipLevel;
    int32_t decoderField2;
    const uint32_t* refPicIdsL0;
    uint8_t decoderArea3[8];
    int32_t refPicCountL0;
    int32_t decoderField3;
    const uint32_t* refPicIdsL1;
    uint8_t decoderArea4[8];
    int32_t refPicCountL1;
    int32_t decoderField4;
    uint8_t decoderArea5[448];
    H2DeblockSliceInfo sliceInfo[256];
};
static_assert(offsetof(H2BackPicture, sliceInfo) == 656);
static_assert(sizeof(H2BackPicture) == 1680);
