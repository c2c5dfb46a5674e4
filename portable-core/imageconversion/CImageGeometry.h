#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CColorSpec.h"
#include "portable-core/imageconversion/CImageRect.h"

// How a picture was produced: field dropping and halving. A mode with
// (mode & 0xFC) != 0 halves the width, one with (mode & 3) != 0 the height.
enum ImageGeometryMode : uint8_t {
    kNormalGeometry = 0,
    kDropTopField = 1,
    kDropBottomField = 2,
    kHalfHeight = 3,
    kHalfWidth = 4,
    kHalfWidthDropTopField = 5,
    kHalfWidthDropBottomField = 6,
    kOneFourth = 7,
};

// The head of every image's traits: overscan margins, forced allocation
// sizes, colour and the geometry mode word.
struct CImageGeometry {
    // Margins before (left, top) and after (right, bottom) the picture.
    CImageRect mOverscan;
    // One row length in full-resolution pixels, one row count for all
    // planes; 0 = none.
    int32_t mForcedAllocWidth = 0;
    int32_t mForcedAllocHeight = 0;
    CColorSpec mColorSpec;
    // The mode word: mode, reserved byte, flip byte (bit 0 the flip), last
    // byte. The reserved and last bytes are only carried.
    uint8_t mGeometryMode = kNormalGeometry;
    uint8_t mGeometryReserved = 0;
    uint8_t mVerticallyFlipped : 1 = 0;
    uint8_t mFlipSpareBits : 7 = 0;
    uint8_t mGeometrySpare = 0;

    uint32_t GetModeWord() const
    {
        return mGeometryMode | (static_cast<uint32_t>(mGeometryReserved) << 8) |
               (static_cast<uint32_t>(mVerticallyFlipped | (mFlipSpareBits << 1)) << 16) |
               (static_cast<uint32_t>(mGeometrySpare) << 24);
    }
    bool HalvesWidth() const { return (mGeometryMode & 0xFC) != 0; }
    bool HalvesHeight() const { return (mGeometryMode & 3) != 0; }

    // Equal overscan, forced sizes equal where both are set, the mode word
    // equal but for the reserved byte, matching colour specs.
    bool Matches(const CImageGeometry& other) const;
    bool IsEqual(const CImageGeometry& other) const;
    uint32_t GetHash() const;
    // Copies the size fields (overscan, forced sizes), swapping the axes when
    // transpose is set.
    static void CopyTransposed(CImageGeometry& destination, const CImageGeometry& source, bool transpose);
};
