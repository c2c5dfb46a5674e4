/*
 * Runs each row operation through the SIMD variant chosen at construction, then completes the row.
 * The variant converts whole blocks from the left and answers the columns done; a copy of the
 * arguments, advanced by that count, goes to the scalar reference, which gives identical bytes.
 * The combined operations fall back on the narrower methods here instead. The static helpers serve
 * slow sources, whose rows are copied to a staging area first.
 */
#include "portable-core/imageconversion/kernels/MatrixRowRunner.h"

#include <immintrin.h>

#include "portable-core/base/NoxCpuFeatures.h"

MatrixRowRunner::MatrixRowRunner() : mRows(SelectMatrixRows(NoxCpuInfo.featureFlags)) {}

void MatrixRowRunner::ToRGB32(int chromaShift, int chromaStep, const QVToRGB32RowArgs& args) const
{
    const int32_t done = mRows.toRGB32[chromaShift][chromaStep - 1](args);
    if (done >= args.width)
        return;
    QVToRGB32RowArgs rest = args;
    // Turns columns into chroma bytes: 16 done with shift 1 and step 2 pass 8 samples, so 16
    // bytes. The count has to be even, or the rest would start in the middle of a shared sample.
    const int32_t chroma = (done >> chromaShift) * chromaStep;
    rest.luma += done;
    rest.c1 += chroma;
    rest.c2 += chroma;
    rest.dest += 4 * done;
    rest.width -= done;
    kMatrixRowsReference.toRGB32[chromaShift][chromaStep - 1](rest);
}

void MatrixRowRunner::ToRGB32Pair(int chromaStep, const QVToRGB32RowArgs& args) const
{
    const int32_t done = mRows.toRGB32Pair[chromaStep - 1](args);
    if (done >= args.width)
        return;
    QVToRGB32RowArgs rest = args;
    const int32_t chroma = (done >> 1) * chromaStep;
    rest.luma += done;
    rest.luma2 += done;
    // The two rows share this chroma, so it advances once while both luma and both destination
    // pointers move.
    rest.c1 += chroma;
    rest.c2 += chroma;
    rest.dest += 4 * done;
    rest.dest2 += 4 * done;
    rest.width -= done;
    kMatrixRowsReference.toRGB32Pair[chromaStep - 1](rest);
}

void MatrixRowRunner::ToPlane(const QVFromRGB32RowArgs& args) const
{
    const int32_t done = mRows.toPlane(args);
    if (done >= args.width)
        return;
    QVFromRGB32RowArgs rest = args;
    rest.source += 4 * done;
    rest.dest += done;
    rest.width -= done;
    kMatrixRowsReference.toPlane(rest);
}

void MatrixRowRunner::ToPlanes(const QVFromRGB32RowArgs& args) const
{
    const int32_t done = mRows.toPlanes(args);
    if (done >= args.width)
        return;
    // A variant that answers 0 leaves the whole row to three ToPlane calls, which still use its
    // single-plane row. The starts are kept here because plane.dest is replaced for each slot.
    uint8_t* const dests[3] = {args.dest, args.dest1, args.dest2};
    QVFromRGB32RowArgs plane = args;
    plane.source += 4 * done;
    plane.width -= done;
    for (int slot = 0; slot < 3; ++slot) {
        plane.slot = slot;
        plane.dest = dests[slot] + done;
        ToPlane(plane);
    }
}

void MatrixRowRunner::ToRGB32Pixels(const QVFromRGB32RowArgs& args) const
{
    const int32_t done = mRows.toRGB32Pixels(args);
    if (done >= args.width)
        return;
    QVFromRGB32RowArgs rest = args;
    rest.source += 4 * done;
    rest.dest += 4 * done;
    rest.width -= done;
    kMatrixRowsReference.toRGB32Pixels(rest);
}

void MatrixRowRunner::Chroma(const QVChromaRowArgs& args) const
{
    const int32_t done = mRows.chroma(args);
    if (done >= args.width)
        return;
    QVChromaRowArgs rest = QVChromaRowAfter(args, done);
    kMatrixRowsReference.chroma(rest);
}

void MatrixRowRunner::RowPair(const QVChromaRowArgs& args) const
{
    const int32_t done = mRows.rowPair(args);
    if (done >= args.width)
        return;
    QVChromaRowArgs rest = QVChromaRowAfter(args, done);
    QVFromRGB32RowArgs plane;
    plane.width = rest.width;
    plane.slot = 0;
    plane.matrix = args.matrix;
    plane.stream = args.stream;
    plane.source = rest.top;
    // QVChromaRowAfter leaves the plane pointers at the row starts, so done is added here;
    // rest.top and rest.bottom have already moved.
    plane.dest = args.planeTop + done;
    ToPlane(plane);
    plane.source = rest.bottom;
    plane.dest = args.planeBottom + done;
    ToPlane(plane);
    // Through Chroma, not the reference, so that a variant without a pair row still uses its own
    // chroma row.
    Chroma(rest);
}

void MatrixRowRunner::Filter(const QVByteRowArgs& args) const
{
    const int32_t done = mRows.filter(args);
    if (done >= args.width)
        return;
    QVByteRowArgs rest = args;
    rest.a += done;
    rest.b += done;
    rest.c += done;
    rest.out0 += done;
    rest.width -= done;
    kMatrixRowsReference.filter(rest);
}

void MatrixRowRunner::Quarter(const QVByteRowArgs& args) const
{
    const int32_t done = mRows.quarter(args);
    if (done >= args.width)
        return;
    QVByteRowArgs rest = args;
    rest.a += done;
    rest.b += done;
    // Width counts source bytes, and two make one output byte: 32 done move out0 by 16.
    rest.out0 += done >> 1;
    rest.width -= done;
    kMatrixRowsReference.quarter(rest);
}

void MatrixRowRunner::Deinterleave(const QVByteRowArgs& args) const
{
    const int32_t done = mRows.deinterleave(args);
    if (done >= args.width)
        return;
    QVByteRowArgs rest = args;
    // Width counts pairs here, so the source moves two bytes per column.
    rest.a += 2 * done;
    rest.out0 += done;
    rest.out1 += done;
    rest.width -= done;
    kMatrixRowsReference.deinterleave(rest);
}

const uint8_t* MatrixRowRunner::StageRow(uint8_t*& slot, const uint8_t* row, int64_t bytes)
{
    uint8_t* const copy = slot;
    int64_t i = 0;
    for (; i + 16 <= bytes; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)));
    for (; i < bytes; ++i)
        copy[i] = row[i];
    // Rounds the length up to 16: a 20-byte row moves slot by 32. Slots stay aligned only if the
    // first was, and the area must hold the padded lengths.
    slot = copy + ((bytes + 15) & ~int64_t{15});
    return copy;
}

void MatrixRowRunner::Fence() { _mm_mfence(); }

uint8_t* MatrixRowRunner::GetStagingArea(const CImageTraits& traits, uint8_t* const planes[4])
{
    return (traits.mFlags & kImageFlagSlowMemory) ? planes[3] : nullptr;
}
