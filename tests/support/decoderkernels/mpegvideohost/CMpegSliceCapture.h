#pragma once

#include "tests/support/decoderkernels/mpegvideohost/IMpegSliceKernel.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegHostRecords.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// A kernel that decodes nothing and keeps the slices the host hands over,
// with the first picture's tables copied out, for decoding them later (on
// several threads, or timed).
class CMpegSliceCapture : public IMpegSliceKernel {
public:
    struct Slice {
        std::vector<uint8_t> bytes;  // the slice up to the next start code, that start code, zeros
        int32_t bitOffset;
        int32_t row;
        int32_t quantiserScale;
        bool firstOfPicture;
    };
    struct Captured {
        MpegPictureSetup setup;
        std::vector<uint16_t> modes;
        std::array<std::array<uint16_t, 13>, 2> lists{};
        std::array<uint8_t, 256> weights{};
        std::vector<Slice> slices;
    };

    // qvMpeg1Tables: copy the MPEG-1 kernels' mode and block-list tables
    // instead of the MPEG-2 ones. result: the answer to the host for each
    // slice (the kernels' "nothing decoded"). padding: zero bytes after each
    // slice copy.
    CMpegSliceCapture(Captured& out, bool qvMpeg1Tables, uint32_t result, size_t padding);

    uint32_t DecodeSlice(const MpegPictureSetup& setup, const MpegSliceCall& call) override;

    // A slice copy as the kernels read it: the slice up to the next start
    // code, that start code, then padding zero bytes.
    static std::vector<uint8_t> CopyOfSlice(const uint8_t* data, size_t padding);

private:
    Captured& mOut;
    const bool mQvMpeg1Tables;
    const uint32_t mResult;
    const size_t mPadding;
    int32_t mLastRow = 0;
};
