#pragma once

#include "tests/support/decoderkernels/mpegvideohost/MpegHostRecords.h"

#include <cstdint>

// The slice kernel the host calls: a kernel issue installs an adapter that
// fills its unit's records from the picture setup and the slice call, calls
// the entry wrapper and returns the result word.
class IMpegSliceKernel {
public:
    virtual ~IMpegSliceKernel() = default;
    virtual uint32_t DecodeSlice(const MpegPictureSetup& picture, const MpegSliceCall& slice) = 0;
};
