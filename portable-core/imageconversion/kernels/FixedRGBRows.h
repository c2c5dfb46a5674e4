#pragma once

#include <cstdint>

// The row layer of the fixed BT.601 kernels this file family serves: 4:2:2
// planar to 32-bit RGB, planar YUV to RGB 5-6-5, and packed 4:2:2 to 32-bit
// RGB and RGB 5-6-5. One scalar reference and one variant per instruction-set
// level, each in its own file built for that level, all byte-identical. The
// kernels walk the rows and call the rows of the variant SelectFixedRGBRow
// picks, then the reference for the last columns.
//
// Channel forms, from a channel's 16-bit sum S (luma term plus chroma term
// plus offset): plain clamp(S >> 5); even clamp(2 (S >> 6)); blended, the
// line blend of two rows' sums.
enum QVFixedRGBKind : int {
    // 4:2:2 planar to 32-bit, one row, even channels: s0 luma, s1 Cb, s2 Cr.
    kFixed422ToARGB,
    kFixed422ToBGRA,
    kFixed422ToRGBA,
    // 4:2:2 planar, deinterlaced: s0, s1 the luma rows of a pair, s2, s3
    // their Cb rows, s4, s5 their Cr rows; the blend goes to d0 and d1.
    kFixed422DeintToARGB,
    kFixed422DeintToBGRA,
    kFixed422DeintToRGBA,
    // Planar to RGB 5-6-5, plain channels: s0 luma, s1 Cb, s2 Cr.
    kFixedPlanarTo565,
    // Deinterlaced, as the 4:2:2 rows (a 4:2:0 pair passes its one chroma
    // row twice); d0 and d1.
    kFixedPlanarTo565Deint,
    // One fourth, ceil(width / 2) pixels: s0, s1 luma rows (each column's two
    // rows, then the two columns); s2, s3 Cb rows and s4, s5 Cr rows, whose
    // samples x are averaged (4:2:0 passes its row twice).
    kFixedPlanarTo565OneFourth,
    // Half width, ceil(width / 2) pixels: luma pairs averaged, chroma sample
    // x for output pixel x. s0 luma, s1 Cb, s2 Cr.
    kFixedPlanarTo565HalfWidth,
    // Packed 4:2:2 to 32-bit or 5-6-5, one row s0, plain channels.
    kFixedYUYVToARGB,
    kFixedYUYVToBGRA,
    kFixedYUYVToRGBA,
    kFixedUYVYToARGB,
    kFixedUYVYToBGRA,
    kFixedUYVYToRGBA,
    kFixedUYVYTo565,
    // Packed UYVY deinterlaced: rows s0 and s1 averaged byte by byte (halves
    // raised), then converted with even channels.
    kFixedUYVYDeintToARGB,
    kFixedUYVYDeintToBGRA,
    kFixedUYVYDeintToRGBA,
    kFixedUYVYDeintTo565,
    kFixedRGBKindCount,
};

struct FixedRGBRowArgs {
    const uint8_t* s[6] = {};
    uint8_t* d[2] = {};
    int32_t width = 0;  // source pixels
    uint8_t alpha = 255;
    // Non-temporal stores where a destination row is aligned for them.
    bool stream = false;
};

// The reference converts columns begin to width - 1 (begin even); a SIMD row
// converts whole blocks from column 0 and answers how many source columns it
// converted (a multiple of 4).
using FixedRGBReferenceRow = void (*)(const FixedRGBRowArgs& args, int32_t begin);
using FixedRGBRow = int32_t (*)(const FixedRGBRowArgs& args);

struct FixedRGBRowSet {
    const char* name;
    // Null where a level reuses the level below.
    FixedRGBRow rows[kFixedRGBKindCount];
};

extern const FixedRGBReferenceRow kFixedRGBReferenceRows[kFixedRGBKindCount];
extern const FixedRGBRowSet kFixedRGBRowsSSE2;
extern const FixedRGBRowSet kFixedRGBRowsSSSE3;  // SSSE3 with SSE4.1
extern const FixedRGBRowSet kFixedRGBRowsAVX2;

// The SIMD rows of the highest variant the feature word (and the system's
// saving of the AVX registers) allows, falling back level by level; null
// when no level offers the kind.
FixedRGBRow SelectFixedRGBRow(uint32_t featureFlags, QVFixedRGBKind kind);
const char* GetFixedRGBRowsVariantName(uint32_t featureFlags, QVFixedRGBKind kind);

// Runs the selected rows and finishes the row with the reference.
void RunFixedRGBRow(FixedRGBRow rows, QVFixedRGBKind kind, const FixedRGBRowArgs& args);
