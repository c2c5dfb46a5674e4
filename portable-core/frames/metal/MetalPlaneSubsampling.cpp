/*
 * Tells which planes of a pixel format are subsampled and halves sizes accordingly.
 */
#include "portable-core/frames/metal/MetalPlaneSubsampling.h"

#include "portable-core/imageconversion/ImagePixelFormat.h"

int32_t SubsampleMetalPlaneSize(int32_t size, int subsamplingBit)
{
    if (!subsamplingBit)
        return size;
    // Widened to 64 bits so that adding 1 to INT32_MAX cannot overflow; 5 gives 3.
    return static_cast<int32_t>((static_cast<int64_t>(size) + 1) >> 1);
}

int GetMetalPlaneSubsampling(int32_t pixelFormat, int plane)
{
    switch (pixelFormat) {
    case k420Planar:
        // 3 sets both bits, half width and half height; 4:2:2 below sets only the width bit.
        return plane == 1 || plane == 2 ? 3 : 0;
    case k422Planar:
        return plane == 1 || plane == 2 ? 1 : 0;
    case k420SemiPlanarUV:
    case k420SemiPlanarVU:
    case k420SemiPlanarUVTiled64x32Swizzled:
    case k420SemiPlanarUVTiled64x16:
    case k420SemiPlanarUV16:
        return plane == 1 ? 3 : 0;
    default:
        return 0;
    }
}
