#pragma once

#include <cstdint>

// The deblocking unit of the H.264 back end. Its filter kernel comes with the
// deblocking filter; the layout signature is the one the other two units
// report.
extern "C" {
void VU_H2Deblock_GetLayoutSignature(uint32_t* out);  // 21 values: 20, then the layout list
}

// The build tag the unit carries; nothing reads it.
extern const char kH2DeblockBuildTag[];
