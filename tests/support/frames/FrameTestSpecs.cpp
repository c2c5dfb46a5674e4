/*
 * Builds image traits and frame specs from a few numbers, leaving every field not named here at
 * its default.
 */
#include "tests/support/frames/FrameTestSpecs.h"

CImageTraits MakeTestTraits(int32_t pixelFormat, int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = pixelFormat;
    traits.mWidth = width;
    traits.mHeight = height;
    return traits;
}

CImageTraits MakeExactTraits(int32_t pixelFormat, int32_t width, int32_t height)
{
    CImageTraits traits = MakeTestTraits(pixelFormat, width, height);
    // All four entries get the full picture size whatever the format, chroma planes included, so
    // callers pass no per-plane sizes.
    for (int plane = 0; plane < 4; ++plane) {
        traits.mPlaneAllocWidth[plane] = width;
        traits.mPlaneAllocHeight[plane] = height;
    }
    return traits;
}

CAbstractFrameSpec MakeTestSpec(CAbstractFrameType type, int32_t pixelFormat, int32_t width, int32_t height,
                                CAbstractFrameMapMode mode)
{
    return CAbstractFrameSpec(type, nullptr, MakeTestTraits(pixelFormat, width, height), mode, kFrameSubtypeDefault);
}
