#pragma once

#include "tests/support/decoderkernels/mpegvideohost/CMpegFrameBuffer.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegHostRecords.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The intra slices of a stream as the MPEG video host hands them over, with
// the first picture's tables copied out and a frame buffer to decode into;
// taken once, before timing.
struct MpegBenchSlices {
    struct Slice {
        std::vector<uint8_t> bytes;  // the host's slice copy: slice, next start code, zeros
        int32_t bitOffset;
        int32_t row;
        int32_t quantiserScale;
        bool firstOfPicture;
    };
    MpegPictureSetup setup;
    std::vector<uint16_t> modes;
    std::array<std::array<uint16_t, 13>, 2> lists{};
    std::array<uint8_t, 256> weights{};
    std::vector<Slice> slices;
    int macroblocks = 0;  // of every picture
    std::unique_ptr<CMpegFrameBuffer> frame;

    // qvMpeg1Tables: copy the MPEG-1 kernels' mode and block-list tables
    // instead of the MPEG-2 ones. capturedResult: what the capturing kernel
    // answers the host for each slice (nothing decoded).
    static std::unique_ptr<MpegBenchSlices> Capture(const std::vector<uint8_t>& stream, bool qvMpeg1Tables,
                                                    uint32_t capturedResult);
};
