#pragma once

// What the MPEG video kernel fuzz targets share: the skip of oversized
// inputs, and the run of one decode in the processor's form and again in the
// scalar form, which must give the same pictures and windows.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegHostRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace MpegVideoFuzz {

// Whether a sequence header asks for more than 1920 x 1152 samples, which
// would make the run long.
inline bool Oversized(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i + 7 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        const uint8_t* u = data + i + 4;
        if (data[i + 3] == 0xB3) {
            const int width = (u[0] << 4) | (u[1] >> 4), height = ((u[1] & 15) << 8) | u[2];
            if (width > 1920 || height > 1152)
                return true;
        } else if (data[i + 3] == 0xB5 && (u[0] >> 4) == 1) {
            // The sequence extension's size extensions multiply the size by 4096.
            const int horizontal = ((u[1] & 1) << 1) | (u[2] >> 7), vertical = (u[2] >> 5) & 3;
            if (horizontal != 0 || vertical != 0)
                return true;
        }
    }
    return false;
}

struct Output {
    std::vector<MpegDecodedFrame> frames;
    std::vector<std::vector<uint8_t>> windows[3];
};

// decode() gives an Output; aborts when the scalar form's differs.
template <typename Decode>
void CompareWithScalar(Decode decode)
{
    const Output simd = decode();
    if ((NoxCpuInfo.featureFlags & NoxCpuSSE41) == 0)
        return;
    CNoxCpuFeatureOverride scalar(NoxCpuInfo.featureFlags & ~NoxCpuSSE41);
    const Output plain = decode();
    if (plain.frames.size() != simd.frames.size())
        abort();
    for (size_t i = 0; i < simd.frames.size(); ++i)
        for (int c = 0; c < 3; ++c)
            if (plain.frames[i].planes[c] != simd.frames[i].planes[c])
                abort();
    for (int p = 0; p < 3; ++p)
        if (plain.windows[p] != simd.windows[p])
            abort();
}

}  // namespace MpegVideoFuzz
