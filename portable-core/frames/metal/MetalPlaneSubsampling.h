#pragma once

#include <cstdint>

// For an image pixel format and plane 0-3: bit 0 set when the plane has half
// the picture's width, bit 1 when it has half its height.
int GetMetalPlaneSubsampling(int32_t pixelFormat, int plane);
// A size halved where the subsampling bit is set, rounded up as the planes
// of odd pictures are (the last chroma sample covers one pixel).
int32_t SubsampleMetalPlaneSize(int32_t size, int subsamplingBit);
