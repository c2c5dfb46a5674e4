#pragma once

#include <cstdint>

// What the resample unit hands a row kernel for one plane. Sizes and columns
// count elements of the plane; the two tables hold phase after phase of
// signed 16-bit coefficients (32768 is 1.0).
struct QVResamplePlaneJob {
    const uint8_t* mSrcPlane = nullptr;  // row 0, column 0 of the source plane
    uint8_t* mDstPlane = nullptr;        // first byte of the destination plane
    const int16_t* mHorzTable = nullptr;  // null without a horizontal pass
    const int16_t* mVertTable = nullptr;  // null without a vertical pass
    uint8_t* mScratch = nullptr;         // at least 160 bytes, 16-byte aligned
    const uint8_t** mColumnSources = nullptr;  // eight column slots
    int32_t mHorzPhases = 1;
    int32_t mVertPhases = 1;
    int32_t mHorzStep = 1;
    int32_t mVertStep = 1;
    int32_t mSrcWidth = 0;
    int32_t mSrcHeight = 0;
    int32_t mDstWidth = 0;
    int32_t mDstHeight = 0;
    int32_t mSrcX = 0;  // the source column destination column 0 sits on
    int32_t mSrcY = 0;  // the source row destination row 0 sits on
    int32_t mSrcRowBytes = 0;
    int32_t mDstRowBytes = 0;
    int32_t mBitsPerElement = 8;  // 8, 16 or 32
};
