#pragma once

#include <cstddef>
#include <cstdint>

#include "portable-core/imageconversion/CImageRect.h"
#include "portable-core/imageconversion/CImageTraits.h"

// An image's traits with the start addresses of its planes (null = absent).
// It only points: the bytes belong to whoever made it.
//
// Colours are packed into one 64-bit value: the components of plane 0 from
// bit 0 up, then those of plane 1 and so on, each as wide as the plane's
// bits per component, within a plane in the element's little-endian byte
// order (format 1: Y | U << 8 | V << 16; format 7: B | G << 8 | R << 16 | A << 24).
//
// Pixel access, rectangle fills and drawing write nothing outside a plane:
// a pixel is written to a plane only when it lies inside that plane's rows
// and row length.
struct CImageBufferSpec : CImageTraits {
    uint8_t* mPlanes[4] = {};

    using CImageTraits::CropToRect;
    using CImageTraits::IsEqual;

    static bool IsEqual(const CImageBufferSpec& a, const CImageBufferSpec& b);
    // The traits' hash folded with the four pointers.
    uint32_t GetHash() const;

    // Lays the planes out one after another from base in component order,
    // exactly as GetAdjacentAllocationSize sizes them. False, with every
    // pointer null, for an invalid component order, a block that does not fit
    // 32 bits or a null base.
    static bool AssignAdjacentPlanes(CImageBufferSpec& spec, uint8_t* base, int alignmentBits, int extraRows = 0,
                                     int extraColumns = 0);
    // True when every plane is present and, in plane index order, each starts
    // at or after the end of the previous one with a gap of at most
    // allowedGapRows of the previous plane's rows; the total size then goes
    // to totalSize when asked.
    static bool IsContiguous(const CImageBufferSpec& spec, size_t* totalSize, int allowedGapRows);
    // Crops the traits (CImageTraits::CropToRect) and moves every present
    // plane pointer to the aligned origin; true when the origin moved.
    static bool CropToRect(CImageBufferSpec& spec, const CImageRect& rect, int horizontalBits, int verticalBits,
                           CImageRect* alignedRect);

    // Repeats the element value over byteCount bytes in whole elements of 1,
    // 2, 3, 4 or 8 bytes; other sizes write nothing.
    static void FillPlaneBytes(uint8_t* destination, size_t byteCount, int elementSize, uint64_t elementValue);
    // Fills the whole allocated plane, spare rows included; false for a null
    // plane or a plane of negative size.
    static bool FillPlane(CImageBufferSpec& spec, uint64_t elementValue, int plane, int extraRows = 0,
                          int extraColumns = 0);
    // Fills every plane with its part of the colour; false at the first null
    // plane (the planes before it are filled).
    static bool FillWithColor(CImageBufferSpec& spec, uint64_t color, int extraRows = 0, int extraColumns = 0);
    // Fills the columns x0 to x1 - 1 of the rows y0 to y1 - 1 of every plane,
    // clipped to the plane; false at the first null plane.
    static bool FillRect(CImageBufferSpec& spec, uint64_t color, int x0, int y0, int x1, int y1);

    // Writes the pixel into every present plane that holds it.
    static void PutPixel(CImageBufferSpec& spec, uint64_t color, int x, int y);
    // Reads the pixel; an absent plane, or one that does not hold it, reads
    // as 0. Component slots the planes lack, up to the fourth, read as all
    // ones (opaque alpha).
    static uint64_t GetPixel(const CImageBufferSpec& spec, int x, int y);

    // One line of text in the built-in font, stretched over the target
    // rectangle, blended by coverage; nothing for empty text or a target
    // without width or height.
    static void DrawText(CImageBufferSpec& spec, const char* text, uint64_t color, const CImageRect& target);
    // A straight line from (x0, y0) to (x1, y1) of blocks thicknessAcross x
    // thicknessAlong pixels, dashed in runs of about dashLength steps when
    // that is positive.
    static void DrawLine(CImageBufferSpec& spec, uint64_t color, int x0, int y0, int x1, int y1, int thicknessAcross,
                         int thicknessAlong, int dashLength);
};
