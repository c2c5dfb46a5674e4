#pragma once

#include "portable-core/frames/core/CAbstractFrameSpec.h"
#include "portable-core/imageconversion/CImageTraits.h"

// Image traits and frame specs for frame tests: a small picture of one
// pixel format.
CImageTraits MakeTestTraits(int32_t pixelFormat = 7, int32_t width = 64, int32_t height = 32);
// Traits whose every plane is allocated at exactly the picture's size (no
// spare rows): 1920x1080 4:2:0 takes 3,110,400 bytes.
CImageTraits MakeExactTraits(int32_t pixelFormat, int32_t width, int32_t height);
CAbstractFrameSpec MakeTestSpec(CAbstractFrameType type = kFrameTypeAbstract, int32_t pixelFormat = 7,
                                int32_t width = 64, int32_t height = 32,
                                CAbstractFrameMapMode mode = kFrameMapModeReadWrite);
