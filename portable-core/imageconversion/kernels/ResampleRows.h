#pragma once

#include <cstdint>

#include "portable-core/imageconversion/kernels/QVResamplePlaneJob.h"

// The 42 row kernels of the resample unit: a horizontal pass of 4 or 8
// taps, a vertical pass of 2, 4 or 8 taps, or both, over planes of 1-, 2- or
// 4-byte elements whose every byte is a channel of its own. One scalar
// reference and one variant per instruction-set level, each in its own file
// built for that level, all with byte-identical results; the named members
// below pick the variant per call from the CPU feature word.
//
// Destination (0, 0) sits on source (mSrcX, mSrcY) with phase 0. Column taps
// outside the row fold their weight onto the edge column; rows outside the
// plane repeat the edge row. A plane narrower than the tap count reads its
// taps from columns clamped to the row.
using ResampleRow = void (*)(const QVResamplePlaneJob* job);

// Member index of (horizontal taps, vertical taps, bits per element, 16-byte
// strips), or -1 when no member has them: H = V = 1, elements of other
// sizes, or 16-byte strips with a horizontal pass.
int FindResampleMember(int horizontalTaps, int verticalTaps, int bitsPerElement, bool wideStrips);
constexpr int kResampleMemberCount = 42;

struct ResampleRowSet {
    const char* name;
    ResampleRow rows[kResampleMemberCount];
};

extern const ResampleRowSet kResampleRowsReference;
extern const ResampleRowSet kResampleRowsSSE2;
extern const ResampleRowSet kResampleRowsSSSE3;  // SSSE3 with SSE4.1
extern const ResampleRowSet kResampleRowsAVX2;

// The set of the highest variant the feature word allows.
const ResampleRowSet& SelectResampleRows(uint32_t featureFlags);
// The member with that index of the variant the CPU feature word picks.
ResampleRow GetResampleMember(int index);
// The taps, element bits and strip width of a member.
void GetResampleMemberShape(int index, int& horizontalTaps, int& verticalTaps, int& bitsPerElement, bool& wideStrips);
const char* GetResampleMemberName(int index);

// One column's edge-adjusted coefficients and first tap, shared by every
// variant. Narrow: the plane has fewer columns than taps, so each tap reads
// column clamp(mFirstTap + k, 0, width - 1) with the unfolded coefficients.
struct ResampleColumn {
    int32_t mFirstTap = 0;
    bool mNarrow = false;
    int16_t mCoefficients[8] = {};
};
void SetUpResampleColumn(const int16_t* phaseRow, int taps, int32_t base, int32_t sourceWidth, ResampleColumn& column);

// The named members.
#define QV_RESAMPLE_MEMBERS(X)                                                                                     \
    X(VU_Resample_V2_8, 1, 2, 8, false) X(VU_Resample_V2_16, 1, 2, 16, false) X(VU_Resample_V2_32, 1, 2, 32, false) \
    X(VU_Resample_V4_8, 1, 4, 8, false) X(VU_Resample_V4_16, 1, 4, 16, false) X(VU_Resample_V4_32, 1, 4, 32, false) \
    X(VU_Resample_V8_8, 1, 8, 8, false) X(VU_Resample_V8_16, 1, 8, 16, false) X(VU_Resample_V8_32, 1, 8, 32, false) \
    X(VU_Resample_V2_8_Wide, 1, 2, 8, true) X(VU_Resample_V2_16_Wide, 1, 2, 16, true)                              \
    X(VU_Resample_V2_32_Wide, 1, 2, 32, true) X(VU_Resample_V4_8_Wide, 1, 4, 8, true)                              \
    X(VU_Resample_V4_16_Wide, 1, 4, 16, true) X(VU_Resample_V4_32_Wide, 1, 4, 32, true)                            \
    X(VU_Resample_V8_8_Wide, 1, 8, 8, true) X(VU_Resample_V8_16_Wide, 1, 8, 16, true)                              \
    X(VU_Resample_V8_32_Wide, 1, 8, 32, true) X(VU_Resample_H4_8, 4, 1, 8, false)                                  \
    X(VU_Resample_H4_16, 4, 1, 16, false) X(VU_Resample_H4_32, 4, 1, 32, false) X(VU_Resample_H8_8, 8, 1, 8, false) \
    X(VU_Resample_H8_16, 8, 1, 16, false) X(VU_Resample_H8_32, 8, 1, 32, false)                                    \
    X(VU_Resample_H4V2_8, 4, 2, 8, false) X(VU_Resample_H4V2_16, 4, 2, 16, false)                                  \
    X(VU_Resample_H4V2_32, 4, 2, 32, false) X(VU_Resample_H4V4_8, 4, 4, 8, false)                                  \
    X(VU_Resample_H4V4_16, 4, 4, 16, false) X(VU_Resample_H4V4_32, 4, 4, 32, false)                                \
    X(VU_Resample_H4V8_8, 4, 8, 8, false) X(VU_Resample_H4V8_16, 4, 8, 16, false)                                  \
    X(VU_Resample_H4V8_32, 4, 8, 32, false) X(VU_Resample_H8V2_8, 8, 2, 8, false)                                  \
    X(VU_Resample_H8V2_16, 8, 2, 16, false) X(VU_Resample_H8V2_32, 8, 2, 32, false)                                \
    X(VU_Resample_H8V4_8, 8, 4, 8, false) X(VU_Resample_H8V4_16, 8, 4, 16, false)                                  \
    X(VU_Resample_H8V4_32, 8, 4, 32, false) X(VU_Resample_H8V8_8, 8, 8, 8, false)                                  \
    X(VU_Resample_H8V8_16, 8, 8, 16, false) X(VU_Resample_H8V8_32, 8, 8, 32, false)

#define QV_DECLARE_RESAMPLE_MEMBER(name, h, v, s, wide) void name(const QVResamplePlaneJob* job);
QV_RESAMPLE_MEMBERS(QV_DECLARE_RESAMPLE_MEMBER)
#undef QV_DECLARE_RESAMPLE_MEMBER

// Builds a variant's member table from a template Row<H, V, S, Wide>.
#define QV_RESAMPLE_TABLE_ENTRY(name, h, v, s, wide) &Row<h, v, s, wide>,
