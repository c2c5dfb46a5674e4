#pragma once

#include "portable-core/imageconversion/kernels/QVKernelContext.h"
#include "portable-core/imageconversion/kernels/Rows420ToRGB32.h"

// How a kernel writes its destination rows.
enum QVStoreMode : int {
    kQVStorePlain = 0,
    // Non-temporal stores where a row is aligned for them: the output goes
    // to memory without displacing the cache.
    kQVStoreStreaming = 1,
};

// The body of the twelve 4:2:0 planar to 32-bit RGB kernels: converts the
// source region of the context's source into its destination (one plane of
// 4-byte pixels in the given order) in the given shape, with the rows of the
// variant the processor feature word selects at the time of the call, and
// writes the status (2 for the half-width shape, else 0).
//
// Every source column and row is converted: the last columns through the
// reference rows, an odd last row paired with itself; the half-width and
// one-fourth shapes give floor(width / 2) columns (and the one-fourth shape
// floor(height / 2) rows), leaving out an odd last column or row. The alpha
// byte is the source's alpha level, 255 when the traits carry none.
void Convert420PlanarToRGB32(QVKernelContext* context, QV420Shape shape, QVRGB32Order order, QVStoreMode storeMode);

// The alpha byte of 32-bit pixels made from a source: its alpha level at 8
// bits, and opaque for a level of 0 ("none"): the engine's pictures carry
// no alpha level, and an alpha byte of 0 would make every one of them
// converted to 32-bit RGB wholly transparent.
uint8_t GetRGB32AlphaByte(const CImageTraits& source);
