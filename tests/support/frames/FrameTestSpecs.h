#pragma once

#include "portable-core/frames/core/CAbstractFrameSpec.h"
#include "portable-core/imageconversion/CImageTraits.h"

// Image traits and frame specs for frame tests: a small picture of one
// pixel format.
CImageTraits MakeTestTraits(int32_t pixelFormat = 7, int32_t width = 64, int32_t height = 32);
CAbstractFrameSpec MakeTestSpec(CAbstractFrameType type = kFrameTypeAbstract, int32_t pixelFormat = 7,
                                int32_t width = 64, int32_t height = 32,
                                CAbstractFrameMapMode mode = kFrameMapModeReadWrite);
