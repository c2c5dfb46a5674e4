#pragma once

#include <cstdint>

#include "portable-core/imageconversion/kernels/QVKernelFrame.h"

// One plane of a plane-by-plane kernel: where its region starts in the
// source and the destination, their own strides, and the region's bytes per
// row and rows (a partial element or row of an odd size counts).
struct PlaneWorkItem {
    const uint8_t* mSource = nullptr;
    uint8_t* mDest = nullptr;
    int64_t mSourceStride = 0;
    int64_t mDestStride = 0;
    int32_t mRowBytes = 0;
    int32_t mRows = 0;

    // Plane p of a region of width x height of format in the two frames.
    static PlaneWorkItem Make(const QVKernelFrame& source, const QVKernelFrame& dest, int32_t format, int plane,
                              int32_t width, int32_t height);
    const uint8_t* SourceRow(int32_t row) const { return mSource + row * mSourceStride; }
    uint8_t* DestRow(int32_t row) const { return mDest + row * mDestStride; }
    // Copies the region's rows as they are: rows without a gap between them
    // in both planes as blocks of whole rows, each small enough to be copied
    // through the cache.
    void CopyRows() const;
};
