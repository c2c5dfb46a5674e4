#pragma once

#include <cstdint>

// The row layer of the kernels that only move and average bytes: packed
// 4:2:2 to 4:2:0, planar YUV to packed 4:2:2, the 32-bit channel swaps and
// RGB 5-6-5 to 32-bit RGB. One scalar reference and one variant per
// instruction-set level, each in its own file built for that level, all with
// byte-identical results. The kernels walk the rows and call the rows of the
// variant SelectRepackRows picks, then the reference for the last columns.
enum QVRepackKind : int {
    // Packed 4:2:2 row pair to 4:2:0: s0, s1 the two packed rows; d0, d1 the
    // luma rows; planar: d2 Cb and d3 Cr; semi-planar: d2 the Cb, Cr pairs.
    // Chroma is the rounded-up mean of the two rows' samples.
    kRepackYUYVTo420Planar,
    kRepackUYVYTo420Planar,
    kRepackYUYVTo420SemiPlanar,
    kRepackUYVYTo420SemiPlanar,
    // Planar to packed 4:2:2, one output row d0. s0 luma, s1 Cb, s2 Cr at
    // half width (4:2:0 and 4:2:2).
    kRepackPlanarToUYVY,
    kRepackPlanarToYUYV,
    // The same from full-width chroma: each pair's chroma is the mean of its
    // two samples.
    kRepack444ToUYVY,
    // Half width (4:2:0): each output pixel the mean of two luma samples, each
    // output pair the mean of two chroma samples; ceil(width / 2) pixels.
    kRepackPlanarToUYVYHalfWidth,
    // One fourth: s0, s1 luma rows; s2, s3 Cb rows; s4, s5 Cr rows (a 4:2:0
    // source passes its one chroma row twice). Luma: each column's two rows,
    // then the two columns; half-width chroma: each row's pair, then the two
    // rows; full-width chroma: each column's two rows, then pairs of pairs.
    kRepackPlanarToUYVYOneFourth,
    kRepack444ToUYVYOneFourth,
    // Deinterlace, one output row from three rows of each plane: s0, s1, s2
    // luma above, here, below; s3 to s5 Cb; s6 to s8 Cr. Each sample is
    // avg(avg(above, below), here); full-width chroma is first reduced to
    // pair means.
    kRepackPlanarToUYVYDeint,
    kRepack444ToUYVYDeint,
    // 32-bit channel swaps, s0 to d0; output byte j is source byte m(j).
    kRepackSwap2103,  // RGBA <-> BGRA: 2, 1, 0, 3
    kRepackSwap3210,  // ARGB <-> BGRA: 3, 2, 1, 0
    kRepackSwap1230,  // ARGB -> RGBA: 1, 2, 3, 0
    kRepackSwap3012,  // RGBA -> ARGB: 3, 0, 1, 2
    // RGB 5-6-5 words s0 to 32-bit pixels d0 with the alpha byte, fields moved
    // to the top of their byte and the low bits 0.
    kRepack565ToARGB,
    kRepack565ToBGRA,
    kRepack565ToRGBA,
    // Packed 4:2:2 row pair to 4:2:0 semi-planar straight into 64x16 tiles:
    // as the semi-planar kinds, d0, d1 and d2 the rows' pieces in tile column
    // 0, byte x of a row at d + 1024 (x / 64) + x % 64. d1 may be d0 (with s1
    // s0: an odd last row). s2 and s3, where set, are packed rows of the same
    // width (the next pair) fetched into the cache as the row goes; they
    // change nothing written. These reach 1024 bytes a piece past their row.
    kRepackYUYVTo420Tiles64x16,
    kRepackUYVYTo420Tiles64x16,
    kRepackKindCount,
};

struct RepackRowArgs {
    const uint8_t* s[9] = {};
    uint8_t* d[4] = {};
    int32_t width = 0;  // source pixels
    uint8_t alpha = 255;
    // Non-temporal stores where a destination row is aligned for them.
    bool stream = false;
};

// The reference converts columns begin to width - 1 (begin even); a SIMD row
// converts whole blocks from column 0 and answers how many source columns it
// converted (even, and a multiple of 4 for the half-size kinds).
using RepackReferenceRow = void (*)(const RepackRowArgs& args, int32_t begin);
using RepackRow = int32_t (*)(const RepackRowArgs& args);

struct RepackRowSet {
    const char* name;
    // Null where a level reuses the level below.
    RepackRow rows[kRepackKindCount];
};

extern const RepackReferenceRow kRepackReferenceRows[kRepackKindCount];
extern const RepackRowSet kRepackRowsSSE2;
extern const RepackRowSet kRepackRowsSSSE3;  // SSSE3 with SSE4.1
extern const RepackRowSet kRepackRowsAVX2;

// The SIMD rows of the highest variant the feature word (and the system's
// saving of the AVX registers) allows, falling back level by level; null
// when no level offers the kind (the reference then does the whole row).
RepackRow SelectRepackRow(uint32_t featureFlags, QVRepackKind kind);
const char* GetRepackRowsVariantName(uint32_t featureFlags, QVRepackKind kind);

// Runs the selected rows and finishes the row with the reference.
void RunRepackRow(RepackRow rows, QVRepackKind kind, const RepackRowArgs& args);
