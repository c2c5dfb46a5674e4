/*
 * Looks up the resample kernels by filter shape, picks the variant that suits the CPU, and
 * prepares the coefficients of a single output column. The shape table and the named wrappers
 * expand from one member list, so an index found here also addresses the row tables built from
 * that list. A named member finds its index, reads the CPU feature word and calls the chosen row
 * on each call. Column setup is separate from this dispatch and keeps no state between calls.
 */
#include "portable-core/imageconversion/kernels/ResampleRows.h"

#include <algorithm>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/imageconversion/kernels/QVKernelLevel.h"

namespace {

struct MemberShape {
    const char* name;
    int horizontal;
    int vertical;
    int bits;
    bool wide;
};

#define QV_RESAMPLE_SHAPE(name, h, v, s, wide) {#name, h, v, s, wide},
constexpr MemberShape kShapes[kResampleMemberCount] = {QV_RESAMPLE_MEMBERS(QV_RESAMPLE_SHAPE)};
#undef QV_RESAMPLE_SHAPE

// Adds v into c[j] and carries what lies beyond +-32767 on inward (by
// direction) as far as the limit; what is left beyond it is lost.
void Fold(int32_t* c, int j, int direction, int limit, int32_t v)
{
    // For example, 32000 plus 1000 stores 32767 and passes 233 on to the next coefficient.
    int32_t x = c[j] + v;
    for (;;) {
        int32_t excess = 0;
        if (x > 32767) {
            excess = x - 32767;
            x = 32767;
        } else if (x < -32767) {
            excess = x + 32767;
            x = -32767;
        }
        c[j] = x;
        if (excess == 0)
            return;
        j += direction;
        if (direction > 0 ? j > limit : j < limit)
            return;
        x = c[j] + excess;
    }
}

}  // namespace

int FindResampleMember(int horizontalTaps, int verticalTaps, int bitsPerElement, bool wideStrips)
{
    for (int i = 0; i < kResampleMemberCount; ++i) {
        const MemberShape& shape = kShapes[i];
        if (shape.horizontal == horizontalTaps && shape.vertical == verticalTaps && shape.bits == bitsPerElement &&
            shape.wide == wideStrips)
            return i;
    }
    return -1;
}

void GetResampleMemberShape(int index, int& horizontalTaps, int& verticalTaps, int& bitsPerElement, bool& wideStrips)
{
    // The index is not checked, so a -1 from FindResampleMember must be caught before it gets
    // here.
    const MemberShape& shape = kShapes[index];
    horizontalTaps = shape.horizontal;
    verticalTaps = shape.vertical;
    bitsPerElement = shape.bits;
    wideStrips = shape.wide;
}

const char* GetResampleMemberName(int index) { return kShapes[index].name; }

const ResampleRowSet& SelectResampleRows(uint32_t featureFlags)
{
    // GetKernelLevel's result is used directly as the index, so this order must follow its levels.
    static const ResampleRowSet* const byLevel[] = {&kResampleRowsReference, &kResampleRowsSSE2, &kResampleRowsSSSE3,
                                                    &kResampleRowsAVX2};
    return *byLevel[GetKernelLevel(featureFlags)];
}

ResampleRow GetResampleMember(int index) { return SelectResampleRows(NoxCpuInfo.featureFlags).rows[index]; }

void SetUpResampleColumn(const int16_t* phaseRow, int taps, int32_t base, int32_t sourceWidth, ResampleColumn& column)
{
    // Held in 32 bits so that a folded sum can pass the 16-bit range before Fold limits it.
    int32_t c[8] = {};
    for (int k = 0; k < taps; ++k)
        c[k] = phaseRow[k];
    const int32_t first = base - (taps / 2 - 1);
    column.mNarrow = sourceWidth < taps;
    if (column.mNarrow) {
        column.mFirstTap = first;
    } else if (first < 0) {
        // Taps left of column 0 fold onto it, unless most taps lie outside.
        const int n = static_cast<int>(std::min<int32_t>(-first, taps - 1));
        if (n < taps - n)
            for (int i = 0; i < n; ++i)
                Fold(c, n, +1, taps - 1 - n, c[i]);
        // With 4 taps and base 0, first is -1 and n is 1: c[0] has joined c[1], and the shift puts
        // that sum on column 0. Going upward reads each entry before it is overwritten.
        for (int k = 0; k < taps; ++k)
            c[k] = k + n < taps ? c[k + n] : 0;
        column.mFirstTap = 0;
    } else if (first > sourceWidth - taps) {
        // Taps right of the last column fold onto it.
        const int n = static_cast<int>(std::min<int32_t>(first - (sourceWidth - taps), taps - 1));
        for (int i = taps - 1; i >= taps - n; --i)
            Fold(c, taps - 1 - n, -1, 0, c[i]);
        // With 4 taps, width 10 and base 8, first is 7 and n is 1, so the sum of c[2] and c[3]
        // ends at tap 3, column 9. This shift must run downward to keep unread entries intact.
        for (int k = taps - 1; k >= 0; --k)
            c[k] = k - n >= 0 ? c[k - n] : 0;
        column.mFirstTap = sourceWidth - taps;
    } else {
        column.mFirstTap = first;
    }
    // The cast loses nothing, as entries are either untouched 16-bit inputs or limited by Fold.
    for (int k = 0; k < 8; ++k)
        column.mCoefficients[k] = static_cast<int16_t>(k < taps ? c[k] : 0);
}

#define QV_DEFINE_RESAMPLE_MEMBER(name, h, v, s, wide)                         \
    void name(const QVResamplePlaneJob* job)                                    \
    {                                                                           \
        GetResampleMember(FindResampleMember(h, v, s, wide))(job);              \
    }
QV_RESAMPLE_MEMBERS(QV_DEFINE_RESAMPLE_MEMBER)
#undef QV_DEFINE_RESAMPLE_MEMBER
