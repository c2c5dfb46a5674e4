#pragma once

#include <cstdint>

#include "portable-core/imageconversion/kernels/QVKernelContext.h"

// One segment of a plane for the rotate unit's row routines: a grid of
// elements moved whole, rows stepping by signed pitches (negative when read
// or written bottom-up).
struct QVRotateJob {
    uint8_t* mDest = nullptr;
    const uint8_t* mSource = nullptr;
    // Two 32-byte-aligned blocks on the entry's stack for the mirror's
    // byte-shuffle masks.
    uint8_t* mMasks[2] = {};
    QVKernelContext* mContext = nullptr;
    int32_t mSourcePitch = 0;
    int32_t mDestPitch = 0;
    // Destination columns and rows of the segment, in elements.
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mElementSize = 1;
    // Low zero bits of mDest (at most 5), lowered until the width (and, for a
    // transpose, the height) is a multiple of 2 to that power: how wide a unit
    // the routines may move.
    int32_t mLevel = 0;
};

// The alignment level of a segment starting at dest; a height of 0 limits
// nothing.
int32_t GetRotateLevel(const uint8_t* dest, int32_t width, int32_t height);
