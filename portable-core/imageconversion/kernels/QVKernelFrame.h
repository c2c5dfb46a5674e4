#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CImageBufferSpec.h"
#include "portable-core/imageconversion/CImageTraits.h"

// What every conversion kernel takes of a buffer spec: the picture region it
// converts, where that region starts in each plane, and each plane's row
// stride. One routine for every kernel family.
//
// The region is the picture inside the margins: for a source its size
// follows from the buffer's size, alignment, overscan margins (trimmed by the
// decoder-overscan rule) and geometry halving; its origin column is lowered
// only to the format's widest element (the chroma pair of subsampled and
// packed 4:2:2 formats), so the region starts at its own first pixel pair.
// Lowered to a multiple of 16, a kernel would convert and write up to 15
// columns left of the region, over destination pixels outside it.
// Each plane steps by its own stride: (row length >> horizontal shift) x
// bytes per element (a plane stepped by another plane's stride is read at
// the wrong rows once their row lengths differ).
//
// A kernel converts the whole region: whole SIMD blocks, then a scalar tail
// of the last columns; an odd last row of a row-pair format is paired with
// itself. Stopping at the last whole block or row pair would leave those
// pixels as the destination held them while the call reports success. A
// halving kernel's region leaves out an odd last column or row of the axes
// it halves: the converter places its target at half the region rounded
// down, and the half of a lone column or row would lie past it.
// Planes are read and written with unaligned accesses.
enum class QVHalving { kNone, kWidth, kHeight, kBoth };

struct QVKernelFrame {
    // Region size in full-resolution pixels of the (possibly halved) buffer.
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    // Region origin relative to the plane pointers.
    int32_t mOriginX = 0;
    int32_t mOriginY = 0;
    // The region's first byte in each plane; null where the buffer has none.
    uint8_t* mPlanes[4] = {};
    int64_t mStrides[4] = {};

    // The source frame: region, origin and the planes moved to the origin.
    static QVKernelFrame ForSource(const CImageBufferSpec& spec);
    // The source frame of a halving kernel: the region's halved axes even.
    static QVKernelFrame ForSource(const CImageBufferSpec& spec, QVHalving halving);
    // The same for traits alone (no planes).
    static QVKernelFrame ForSource(const CImageTraits& traits);
    // The destination frame: strides and the plane pointers as given (the
    // converter has moved them to the target origin); no region.
    static QVKernelFrame ForDestination(const CImageBufferSpec& spec);

    static int64_t GetStride(const CImageTraits& traits, int plane);
    // Byte offset of pixel (x, y) in a plane with this stride.
    static int64_t GetPlaneOffset(int32_t pixelFormat, int plane, int32_t x, int32_t y, int64_t stride);
    // Elements and rows of a plane that a region of width x height from an
    // origin on the element grid covers (a partial element or row counts).
    static int32_t GetPlaneElements(int32_t pixelFormat, int plane, int32_t width);
    static int32_t GetPlaneRows(int32_t pixelFormat, int plane, int32_t height);
};
