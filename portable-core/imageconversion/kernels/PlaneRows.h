#pragma once

#include <cstdint>

// The row layer of the kernels that move, split, interleave and average the
// bytes of one plane without colour arithmetic: the tiled layouts, the
// any-planar conversions, the planar and semi-planar rearrangements, the
// identity copies and the checksum. One scalar reference and one variant per
// instruction-set level, each in its own file built for that level, all with
// byte-identical results. The kernels call the rows of the variant
// SelectPlaneRow picks; the reference finishes what a SIMD row leaves.
//
// width counts output units: bytes of d0 unless said otherwise. avg(a, b) is
// (a + b + 1) >> 1.
enum QVPlaneRowKind : int {
    kPlaneCopy,        // d0[x] = s0[x]
    kPlaneInterleave,  // width pairs: d0[2k] = s0[k], d0[2k + 1] = s1[k]
    kPlaneSplit,       // width pairs: d0[k] = s0[2k], d1[k] = s0[2k + 1]
    kPlaneAverage,     // d0[x] = avg(s0[x], s1[x])
    // d0[x] = avg(avg(s0[x], s2[x]), s1[x]): s1 the row, s0 above, s2 below.
    // s3, where set, is the next row to come, fetched into the cache on the
    // way (it changes nothing written).
    kPlaneBlend,
    kPlaneDouble,      // d0[x] = s0[x / 2]
    // Halving of neighbouring elements of e bytes: output byte i of element k
    // is avg(s0[2ek + j], s0[2ek + e + j]), j = i mod e.
    kPlaneHalve1,
    kPlaneHalve2,
    kPlaneHalve4,
    // Packed 4:2:2 groups of 8 bytes to 4: each chroma byte the mean of the
    // group's two, each luma byte the mean of a luma pair.
    kPlaneHalveUYVY,  // avg(U0, U1), avg(Y0, Y1), avg(V0, V1), avg(Y2, Y3)
    kPlaneHalveYUYV,  // avg(Y0, Y1), avg(U0, U1), avg(Y2, Y3), avg(V0, V1)
    // One fourth of 1-byte elements in one pass, as kPlaneAverage of s0 and
    // s1 then kPlaneHalve1: d0[x] = avg(avg(s0[2x], s1[2x]), avg(s0[2x + 1],
    // s1[2x + 1])).
    kPlaneQuarter1,
    // The same of 2-byte elements: d0[2k + j] = avg(avg(s0[4k + j], s1[4k +
    // j]), avg(s0[4k + 2 + j], s1[4k + 2 + j])), j 0 or 1.
    kPlaneQuarter2,
    // The same of 2-byte pairs, split: width pairs, d0[k] = avg(avg(s0[4k],
    // s1[4k]), avg(s0[4k + 2], s1[4k + 2])), d1[k] the same at 4k + 1, 4k + 3.
    kPlaneQuarterSplit2,
    // The bytes of each 2-byte pair swapped (YUY2 to UYVY and back): width
    // pairs, d0[2k] = s0[2k + 1], d0[2k + 1] = s0[2k].
    kPlaneSwapPairs,
    // Tiled rows, moved in pieces of 64 bytes (one tile row each). From 64x32
    // swizzled tiles, s0 the row's piece in tile column 0: columns 4g + c of
    // an upper tile row at 16384 g + {0, 2048, 12288, 14336}[c], of a lower
    // one at 16384 g + 2048 c; of an unpaired tile row at 2048 j. s1, where
    // set, is a later row's piece in tile column 0 of the same tile row,
    // fetched into the cache on the way (it changes nothing written).
    kPlaneFromSwizzledUpper,
    kPlaneFromSwizzledLower,
    kPlaneFromTileRow,
    // Two neighbouring tiles of 64 bytes by 32 rows, s0 and s1 (each from the
    // tile row of its first picture row), into width rows of a linear plane:
    // row r at d0 + r * stride[0] is s0 + 64 r then s1 + 64 r (128 bytes).
    // Each tile is read in order, where a picture row reads a piece of every
    // tile column. s2, where set, starts the next 4096 bytes to be read (the
    // next two tiles), fetched into the cache two lines a row as the rows go;
    // it changes nothing written.
    kPlaneFromTilePair,
    // The same of chroma pairs, split: row r's 64 first bytes of its pairs go
    // to d0 + r * stride[0], its 64 second bytes to d1 + r * stride[1].
    kPlaneSplitFromTilePair,
    // The tile-pair moves deinterlaced: row r written (as kPlaneFromTilePair
    // or kPlaneSplitFromTilePair) is kPlaneBlend of the pair's rows r - 1, r
    // and r + 1, where row -1 is the 128 linear bytes at s3 and row width the
    // 128 at s4 (the neighbouring tile rows' rows, or the edge row standing
    // in). Each tile is read once, in order; s2 is fetched as above.
    kPlaneBlendFromTilePair,
    kPlaneBlendSplitFromTilePair,
    // A band of linear rows (rows of them, 1 to 16: one tile row of 64x16
    // tiles) a call, each tile written whole in turn: byte x of row r, at
    // s0 + r * stride[0] + x, goes to d0 + 1024 (x / 64) + 64 r + x % 64
    // (width bytes of each row).
    kPlaneBandToTiles64x16,
    // The same of chroma pairs: width pairs of row r, s0 + r * stride[0] and
    // s1 + r * stride[1], interleaved (as kPlaneInterleave): pair k at
    // d0 + 1024 (2k / 64) + 64 r + 2k % 64.
    kPlaneBandInterleaveToTiles64x16,
    kPlaneRowKindCount,
};

struct PlaneRowArgs {
    const uint8_t* s[5] = {};
    uint8_t* d[2] = {};
    int32_t width = 0;
    // Not read by these rows; present so that the shared row check drives
    // every row family alike.
    uint8_t alpha = 0;
    // Non-temporal stores where a destination row is aligned for them.
    bool stream = false;
    // Rows of a band (at most 16; it fits beside the flags, so the arguments
    // that every row builds stay as large as they were).
    int16_t rows = 0;
    // Row strides of the kinds that move many rows: of the destinations for
    // the tile pairs, of the sources for the bands.
    int64_t stride[2] = {};
};

// The reference converts units begin to width - 1; a SIMD row converts whole
// blocks from unit 0 and answers how many units it converted.
using PlaneReferenceRow = void (*)(const PlaneRowArgs& args, int32_t begin);
using PlaneRow = int32_t (*)(const PlaneRowArgs& args);
// The checksum of a row of bytes: blocks of 16 from the row start, the last
// holding what remains; each block's byte sum is added to h, then h turns
// left by 2 bits.
using ChecksumRow = uint32_t (*)(const uint8_t* row, int32_t bytes, uint32_t h);

struct PlaneRowSet {
    const char* name;
    PlaneRow rows[kPlaneRowKindCount];
    ChecksumRow checksum;
};

extern const PlaneReferenceRow kPlaneReferenceRows[kPlaneRowKindCount];
extern const ChecksumRow kChecksumReferenceRow;
extern const PlaneRowSet kPlaneRowsSSE2;
extern const PlaneRowSet kPlaneRowsSSSE3;  // SSSE3 with SSE4.1
extern const PlaneRowSet kPlaneRowsAVX2;

// The rows of the highest variant the feature word (and the system's saving
// of the AVX registers) allows; null for the reference.
PlaneRow SelectPlaneRow(uint32_t featureFlags, QVPlaneRowKind kind);
ChecksumRow SelectChecksumRow(uint32_t featureFlags);
const char* GetPlaneRowsVariantName(uint32_t featureFlags, QVPlaneRowKind kind);

// Runs the selected rows and finishes the row with the reference.
void RunPlaneRow(PlaneRow rows, QVPlaneRowKind kind, const PlaneRowArgs& args);

// The rows one kernel call uses, chosen once from the feature word.
struct PlaneRowRunner {
    explicit PlaneRowRunner(uint32_t featureFlags);
    void Run(QVPlaneRowKind kind, const PlaneRowArgs& args) const { RunPlaneRow(mRows[kind], kind, args); }
    // Shorthands for the one-source, one-destination kinds.
    void Run(QVPlaneRowKind kind, uint8_t* d0, const uint8_t* s0, int32_t width, bool stream) const;
    PlaneRow mRows[kPlaneRowKindCount] = {};
    ChecksumRow mChecksum = nullptr;
};

// Where piece i (64 bytes) of a tiled row lies, for the tiled kinds.
inline int64_t Tiles64x16Piece(int32_t piece) { return 1024 * static_cast<int64_t>(piece); }
inline int64_t SwizzledUpperPiece(int32_t piece)
{
    const int c = piece & 3;
    return 16384 * static_cast<int64_t>(piece / 4) + 2048 * c + 4096 * (c & 2);
}
inline int64_t SwizzledLowerPiece(int32_t piece)
{
    return 16384 * static_cast<int64_t>(piece / 4) + 2048 * (piece & 3);
}
inline int64_t TileRowPiece(int32_t piece) { return 2048 * static_cast<int64_t>(piece); }
