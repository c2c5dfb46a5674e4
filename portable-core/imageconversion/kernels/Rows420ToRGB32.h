#pragma once

#include <cstdint>

// The row layer of the 4:2:0 planar to 32-bit RGB kernels: one scalar
// reference and one variant per instruction-set level, each in its own file
// built for that level, all with the same signature and byte-identical
// results. The registry's kernels (Convert420PlanarToRGB32) walk the row
// pairs and call the rows of the variant that SelectRows420ToRGB32 picks.

// The byte order of a 32-bit pixel: ARGB (format 6) A, R, G, B; BGRA (7)
// B, G, R, A; RGBA (8) R, G, B, A.
enum QVRGB32Order : int {
    kQVOrderARGB = 0,
    kQVOrderBGRA = 1,
    kQVOrderRGBA = 2,
    kQVOrderCount = 3,
};

// The four geometry variants of the family.
enum QV420Shape : int {
    kQV420Full = 0,       // one pixel per source pixel
    kQV420Deint = 1,      // the pair's line blend, written to both rows
    kQV420HalfWidth = 2,  // pairs of columns averaged, both rows
    kQV420OneFourth = 3,  // 2 x 2 blocks averaged into one row
    kQV420ShapeCount = 4,
};

// One row pair sharing a chroma row. An odd last row comes as a pair of
// itself (y1 == y0, d1 == d0).
struct Rows420ToRGB32Args {
    const uint8_t* y0 = nullptr;
    const uint8_t* y1 = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    uint8_t* d0 = nullptr;
    uint8_t* d1 = nullptr;  // not written by the one-fourth rows
    int32_t width = 0;      // source columns
    uint8_t alpha = 255;
    // Non-temporal stores where a destination row is aligned for them.
    bool stream = false;
    // Interleaved chroma pairs (Cb Cr, or Cr Cb with crFirst), read in place
    // of u and v by the interleaved rows only.
    const uint8_t* uv = nullptr;
    bool crFirst = false;
};

// Converts the first columns of the row pair and answers how many source
// columns it converted: the reference all of them, a SIMD variant the whole
// blocks it holds (a multiple of its block width, always even).
using Rows420ToRGB32Function = int32_t (*)(const Rows420ToRGB32Args& args);

// One variant's rows by shape and order; null where a level reuses the
// level below.
struct Rows420ToRGB32Set {
    const char* name;
    Rows420ToRGB32Function rows[kQV420ShapeCount][kQVOrderCount];
};

extern const Rows420ToRGB32Set kRows420ToRGB32Reference;
extern const Rows420ToRGB32Set kRows420ToRGB32SSE2;
extern const Rows420ToRGB32Set kRows420ToRGB32SSSE3;  // SSSE3 with SSE4.1
extern const Rows420ToRGB32Set kRows420ToRGB32AVX2;

// The rows of the highest variant that the feature word (and the system's
// saving of the AVX registers) allows, falling back level by level; the
// reference when the word offers none.
Rows420ToRGB32Function SelectRows420ToRGB32(uint32_t featureFlags, QV420Shape shape, QVRGB32Order order);
// Full-size rows that read the chroma pairs of a semi-planar row in place
// (uv) and give the bytes of the planar rows on the split samples; null
// where the feature word allows no such variant (the caller splits the row
// and runs the planar rows).
extern const Rows420ToRGB32Function kInterleavedRows420ToRGB32AVX2[kQVOrderCount];
Rows420ToRGB32Function SelectInterleavedRows420ToRGB32(uint32_t featureFlags, QVRGB32Order order);
// The name of the highest variant the feature word allows.
const char* GetRows420ToRGB32VariantName(uint32_t featureFlags);
