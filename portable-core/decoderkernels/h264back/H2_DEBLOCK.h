#pragma once

#include "portable-core/decoderkernels/h264common/H2BackPicture.h"

#include <cstdint>

// The deblocking unit of the H.264 back end: the in-loop filter of one frame
// or field, in place, and the layout signature the other two units report.
// Limits: there is no transform_size_8x8_flag input (the inner luma edges at
// 4 and 12 are filtered also inside 8x8 transform blocks) and no MBAFF pair
// addressing; a host reports such pictures unsupported.
extern "C" {
void VU_H2Deblock_FilterPicture(H2BackPicture* picture);
void VU_H2Deblock_GetLayoutSignature(uint32_t* out);  // 21 values: 20, then the layout list
}

// The build tag the unit carries; nothing reads it.
extern const char kH2DeblockBuildTag[];
