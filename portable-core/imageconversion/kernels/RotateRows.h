#pragma once

#include <cstdint>

#include "portable-core/imageconversion/kernels/QVRotateJob.h"

// The rotate unit's three families of row routines. Each dispatcher picks a
// member by element size and alignment level; the block, chunk and wide copy
// members have a scalar reference and one variant per instruction-set level
// (each in its own file built for that level), all byte-identical, and the
// dispatchers take the variant the CPU feature word picks.
//
// TransposeRows: destination element (c, r) = source element (r, c).
// MirrorRows: each destination row is its source row with the elements in
// reverse order; the source row is walked from its end.
// CopyRows: each destination row is its source row.
// An element size other than 1, 2 or 4 sets mStatus to -1 and writes nothing.
using RotateRow = void (*)(const QVRotateJob& job);

// Names a variant's copy members by their unit in bits, CopyUnits8 (bytes)
// to CopyUnits256 (32-byte units); Body is the variant's copy template,
// whose argument is the unit in bytes.
#define QV_ROTATE_COPY_UNITS(Body)                 \
    constexpr RotateRow CopyUnits8 = &Body<1>;     \
    constexpr RotateRow CopyUnits16 = &Body<2>;    \
    constexpr RotateRow CopyUnits32 = &Body<4>;    \
    constexpr RotateRow CopyUnits64 = &Body<8>;    \
    constexpr RotateRow CopyUnits128 = &Body<16>;  \
    constexpr RotateRow CopyUnits256 = &Body<32>

struct RotateRowSet {
    const char* name;
    RotateRow transposeBlocks[3];  // 8x8 bytes, 8x8 words, 4x4 dwords
    RotateRow mirrorChunks[3];     // 8, 16 and 32 bytes, by the mask in mMasks
    RotateRow copyUnits[6];        // units of 1, 2, 4, 8, 16 and 32 bytes
};

extern const RotateRowSet kRotateRowsReference;
extern const RotateRowSet kRotateRowsSSE2;
extern const RotateRowSet kRotateRowsSSSE3;  // SSSE3 with SSE4.1
extern const RotateRowSet kRotateRowsAVX2;

const RotateRowSet& SelectRotateRows(uint32_t featureFlags);

void TransposeRows(const QVRotateJob& job);
void MirrorRows(const QVRotateJob& job);
void CopyRows(const QVRotateJob& job);

// The element members, one element at a time.
void TransposeElements8(const QVRotateJob& job);
void TransposeElements16(const QVRotateJob& job);
void TransposeElements32(const QVRotateJob& job);
void MirrorElements8(const QVRotateJob& job);
void MirrorElements16(const QVRotateJob& job);
void MirrorElements32(const QVRotateJob& job);
