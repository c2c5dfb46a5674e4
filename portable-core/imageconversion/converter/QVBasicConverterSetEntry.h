#pragma once

#include <cstdint>

#include "portable-core/imageconversion/converter/QVBasicConverterSet.h"

// One entry of the converter registry: a pair of pixel formats, what its
// kernels can do (QVConverterFlag bits), and one function set per scaling
// mode: [0] None, [1] Deinterlace, [2] One-fourth, [3] Half-height, [4]
// Half-width, [5] every other mode (empty in every entry).
struct QVBasicConverterSetEntry {
    int32_t mInputFormat = 0;
    int32_t mOutputFormat = 0;
    int32_t mCapabilities = 0;
    QVBasicConverterSet mSets[6] = {};

    // The slot of mSets that serves a scaling mode.
    static int GetSetIndex(int32_t scalingMode);
};
