#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CDeinterlaceMode.h"
#include "portable-core/imageconversion/CImageFormat.h"
#include "portable-core/imageconversion/CImageGeometry.h"
#include "portable-core/imageconversion/CImageMatchRule.h"
#include "portable-core/imageconversion/CImageRect.h"

// The overscan rectangle holds margins a decoder left in the allocation.
constexpr uint32_t kImageFlagDecoderOverscan = 1u << 0;
// Derived row lengths are rounded up to a multiple of 32 pixels.
constexpr uint32_t kImageFlagAlignTo64 = 1u << 1;
// The planes lie in memory that is slow to read.
constexpr uint32_t kImageFlagSlowMemory = 1u << 2;
// Bits 8 to 23: the 16-bit alpha level (0 = none).
constexpr int kImageFlagAlphaShift = 8;

// The value record of an image: format, size, plane layout, overscan,
// geometry, deinterlacing and colour. Copied by assignment; no field points
// anywhere. Sizes of 0 are unspecified (derived or wildcards).
struct CImageTraits {
    CImageGeometry mGeometry;
    CDeinterlaceMode mDeinterlace;
    double mPixelAspectRatio = 0;
    CImageFormat mFormat;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    uint32_t mFlags = 0;
    // Bits 0 to 3: log2 of the horizontal alignment of the width in pixels;
    // bits 16 to 19: log2 of the vertical alignment of the height.
    uint32_t mAlignmentBits = 0;
    // Row length (in full-resolution pixels) and row count (before vertical
    // subsampling) per plane; 0 = derived.
    int32_t mPlaneAllocWidth[4] = {};
    int32_t mPlaneAllocHeight[4] = {};

    // The forced, stored or derived row length of a plane in full-resolution
    // pixels; the row in bytes is (this >> horizontal shift) x bytes per
    // element.
    int32_t GetPlaneAllocWidth(int plane) const;
    // The forced, stored or derived row count; a derived count carries two
    // spare rows (0 stays 0).
    int32_t GetPlaneAllocHeight(int plane) const;
    // The aligned, trimmed and geometry-scaled picture size.
    int32_t GetEffectiveWidth() const;
    int32_t GetEffectiveHeight() const;
    // {0, 0, row length, row count} of a plane.
    CImageRect GetPlaneAllocRect(int plane) const;
    // The alpha level reduced to the component width of plane 0.
    uint32_t GetAlphaLevel() const;

    // Bytes of one row and rows of a plane as a block holds them, with extra
    // columns and rows; the size is their product, -1 when either is
    // negative.
    int64_t GetPlaneRowBytes(int plane, int extraColumns = 0) const;
    int64_t GetPlaneRowCount(int plane, int extraRows = 0) const;
    int64_t GetPlaneByteSize(int plane, int extraRows = 0, int extraColumns = 0) const;

    // The size of one block holding every plane in component order, each
    // plane rounded up to 2^alignmentBits bytes; plane offsets by plane index
    // when asked. 0xFFFFFFFF for an invalid component order or a block that
    // does not fit 32 bits (offsets then untouched).
    uint32_t GetAdjacentAllocationSize(int alignmentBits, int extraRows = 0, int extraColumns = 0,
                                       uint32_t* planeOffsets = nullptr) const;

    bool Matches(const CImageTraits& other, const CImageMatchRule& rule) const;
    bool IsEqual(const CImageTraits& other) const;
    uint32_t GetHash() const;

    // Takes format, sizes, plane sizes, flags (but decoder overscan and slow
    // memory), deinterlacing and aspect ratio from what other specifies.
    void Override(const CImageTraits& other);
    // Fills only format, sizes and plane sizes that these traits leave open.
    void FillUnspecified(const CImageTraits& other);
    // Copies the size fields, swapping the axes when transpose is set.
    static void CopyTransposed(CImageTraits& destination, const CImageTraits& source, bool transpose);

    // Turns decoder overscan into plain margins of the trimmed allocation.
    void ResolveDecoderOverscan();
    // Halves size, margins and alignment by the geometry mode and resets it.
    void BakeGeometry();
    // Makes the traits describe the sub-picture at the rectangle, its origin
    // aligned down by the alignment bits; true when the origin moved. A
    // rectangle that does not lie inside the effective picture (or holds NaN)
    // is refused: false, nothing changes.
    bool CropToRect(const CImageRect& rect, int horizontalBits, int verticalBits, CImageRect* alignedRect);

private:
    int32_t DeriveWidth(bool roundTo32) const;
    int32_t DeriveHeight(bool spareRows) const;
};
