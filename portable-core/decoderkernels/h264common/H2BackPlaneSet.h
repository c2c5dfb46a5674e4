#pragma once

#include "portable-core/decoderkernels/h264common/H2PlaneSet.h"

#include <cstddef>
#include <cstdint>

// One plane set of a picture as the back end reads it (0 frame, 1 top field,
// 2 bottom field): the grids, the three planes and their strides. A field set
// describes one field as a picture of its own. The grid pointers lie where
// the front end's H2PlaneSet has them; the back end's fields fill that
// record's inter area.
struct H2BackPlaneSet {
    int16_t* refIdxGridL0;
    int16_t* refIdxGridL1;
    uint32_t* motionGridL0;
    uint32_t* motionGridL1;
    uint8_t* lumaBase;  // 16-byte aligned
    uint8_t* cbBase;
    uint8_t* crBase;
    uint8_t* planeOwner;  // the decoder's; not read here
    int32_t lumaStride;   // a multiple of 16
    int32_t chromaStride;
    int32_t crStride;  // equal to chromaStride
    int32_t refIdxGridStride;
    uint8_t decoderFields[16];
};
static_assert(sizeof(H2BackPlaneSet) == 96);
static_assert(sizeof(H2BackPlaneSet) == sizeof(H2PlaneSet));
static_assert(offsetof(H2BackPlaneSet, motionGridL1) == offsetof(H2PlaneSet, mvL1));
static_assert(offsetof(H2BackPlaneSet, lumaBase) == offsetof(H2PlaneSet, interFields));
static_assert(offsetof(H2BackPlaneSet, decoderFields) == offsetof(H2PlaneSet, lumaPitch));
