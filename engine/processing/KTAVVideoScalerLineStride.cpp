/*
 * Maps a FourCC to its bytes per pixel in the first plane and multiplies by the width, without
 * padding: 1920 gives 1920 for NV12, 3840 for YUY2 and 7680 for BGRA.
 */
#include "engine/processing/KTAVVideoScalerLineStride.h"

#include "portable-core/base/KTAVAssertionFailed.h"

int32_t KTAVVideoScalerLineStride(KTAVFourCC fourCC, int32_t width)
{
    // Unsigned, so an oversized width wraps in the multiplication instead of causing undefined
    // signed overflow.
    const uint32_t w = static_cast<uint32_t>(width);
    switch (fourCC) {
    case KTAVMakeFourCC("P010"):
    case KTAVMakeFourCC("YUY2"):
    case KTAVMakeFourCC("UYVY"):
        return static_cast<int32_t>(2 * w);
    case KTAVMakeFourCC("I420"):
    case KTAVMakeFourCC("NV12"):
    case KTAVMakeFourCC("YV12"):
    case KTAVMakeFourCC("IYUV"):
        return static_cast<int32_t>(w);
    case KTAVMakeFourCC("RGB3"):
    case KTAVMakeFourCC("BGR3"):
        return static_cast<int32_t>(3 * w);
    case KTAVMakeFourCC("RGB6"):
        return static_cast<int32_t>(8 * w);
    case KTAVMakeFourCC("RGBA"):
    case KTAVMakeFourCC("BGRA"):
        return static_cast<int32_t>(4 * w);
    case 0:
    case KTAVMakeFourCC("H264"):
    case KTAVMakeFourCC("H265"):
    case KTAVMakeFourCC("HEVC"):
        return 0;
    default:
        // Only an unknown FourCC is reported; 0 and the compressed ones return quietly.
        KTAVAssertionFailed();
        return 0;
    }
}
