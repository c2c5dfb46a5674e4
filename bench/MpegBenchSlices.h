#pragma once

#include "tests/support/decoderkernels/mpegvideohost/CMpegFrameBuffer.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegSliceCapture.h"

#include <cstdint>
#include <memory>
#include <vector>

// The intra slices of a stream as the MPEG video host hands them over, with
// the first picture's tables copied out and a frame buffer to decode into;
// taken once, before timing.
struct MpegBenchSlices : CMpegSliceCapture::Captured {
    using Slice = CMpegSliceCapture::Slice;
    int macroblocks = 0;  // of every picture
    std::unique_ptr<CMpegFrameBuffer> frame;

    // qvMpeg1Tables: copy the MPEG-1 kernels' tables instead of the MPEG-2
    // ones; capturedResult: the kernels' "nothing decoded".
    static std::unique_ptr<MpegBenchSlices> Capture(const std::vector<uint8_t>& stream, bool qvMpeg1Tables,
                                                    uint32_t capturedResult);
};
