#pragma once

#include <cstdint>

// Which conversions a node factory serves. Types 0 and 1 match any type; a
// type of 11 on both sides means the same type on both; pixel formats of 0
// match any and 20 on both sides means the same format on both. Map-mode
// bits must all be present in the frame description's map mode; the scaling mask has bit
// n set for each scaling mode n served.
struct CAbstractFrameConversionNodeFactoryKey {
    uint32_t mDestOperations;
    uint32_t mAliasModes;
    int32_t mSourceType;
    int32_t mDestType;
    int32_t mSourceSubtype;
    int32_t mDestSubtype;
    int32_t mSourcePixelFormat;
    int32_t mDestPixelFormat;
    uint32_t mSourceMapModeBits;
    uint32_t mDestMapModeBits;
    uint32_t mScalingMask;
};
