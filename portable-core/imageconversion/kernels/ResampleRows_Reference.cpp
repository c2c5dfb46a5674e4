// The reference of the resample row kernels: every output byte straight from
// the formulas, one at a time. The SIMD variants must equal it byte for byte.
#include <algorithm>
#include <cstring>

#include "portable-core/imageconversion/kernels/ResampleRows.h"
#include "portable-core/imageconversion/kernels/ResampleRowsCommon.h"

namespace {

// One byte of a tap element: byte b of column x in row y.
inline int32_t SourceByte(const QVResamplePlaneJob& job, int32_t y, int32_t x, int b)
{
    const int bytes = job.mBitsPerElement / 8;
    return job.mSrcPlane[static_cast<int64_t>(y) * job.mSrcRowBytes + static_cast<int64_t>(x) * bytes + b];
}

// P(set): the rounded, clamped partial sum of 32 t_k c_k over the taps of
// the set (given as a bit mask), summed modulo 2^32 as the vector lanes do.
int32_t PartialSum(const int32_t* t, const int16_t* c, unsigned taps)
{
    uint32_t sum = 16384;
    for (int k = 0; k < 8; ++k)
        if (taps & (1u << k))
            sum += static_cast<uint32_t>(32 * t[k] * c[k]);
    return ClampToInt16(static_cast<int32_t>(sum) >> 15);
}

// The horizontal value of one channel of one column in source row y.
int32_t HorizontalValue(const QVResamplePlaneJob& job, int taps, const ResampleColumn& column, int32_t y, int b)
{
    int32_t t[8] = {};
    for (int k = 0; k < taps; ++k) {
        int32_t x = column.mFirstTap + k;
        if (column.mNarrow)
            x = std::clamp(x, 0, job.mSrcWidth - 1);
        t[k] = SourceByte(job, y, x, b);
    }
    const int16_t* c = column.mCoefficients;
    switch (job.mBitsPerElement) {
    case 8:
        return PartialSum(t, c, taps == 8 ? 0xFFu : 0x0Fu);
    case 16:
        if (taps == 8)
            return ClampToInt16(ClampToInt16(PartialSum(t, c, 0x44) + PartialSum(t, c, 0x88)) +
                                ClampToInt16(PartialSum(t, c, 0x11) + PartialSum(t, c, 0x22)));
        return ClampToInt16(PartialSum(t, c, 0x05) + PartialSum(t, c, 0x0A));
    default:
        if (taps == 8)
            return ClampToInt16(PartialSum(t, c, 0x55) + PartialSum(t, c, 0xAA));
        return ClampToInt16(PartialSum(t, c, 0x05) + PartialSum(t, c, 0x0A));
    }
}

}  // namespace

void ReferenceResampleRow(const QVResamplePlaneJob& job, int horizontalTaps, int verticalTaps)
{
    const int bytes = job.mBitsPerElement / 8;
    if (!ResamplePrologue(job))
        return;
    const int32_t width = job.mSrcWidth;
    const int32_t height = job.mSrcHeight;
    if (ResampleReadsBelowPlane(job, verticalTaps)) {
        ClearResampleDestination(job);
        return;
    }

    // Columns: the phase and base run over the whole row.
    QVResamplePhase columnPhase(job.mHorzPhases, job.mHorzStep, job.mSrcX);
    for (int32_t c = 0; c < job.mDstWidth; ++c, columnPhase.Advance()) {
        ResampleColumn column;
        if (horizontalTaps > 1)
            SetUpResampleColumn(job.mHorzTable + static_cast<int64_t>(columnPhase.mPhase) * horizontalTaps,
                                horizontalTaps, columnPhase.mBase, width, column);
        QVResamplePhase rowPhase(job.mVertPhases, job.mVertStep, job.mSrcY);
        for (int32_t r = 0; r < job.mDstHeight; ++r, rowPhase.Advance()) {
            uint8_t* out = job.mDstPlane + static_cast<int64_t>(r) * job.mDstRowBytes + static_cast<int64_t>(c) * bytes;
            for (int b = 0; b < bytes; ++b) {
                // The window value of source row y (clamped into the plane).
                auto value = [&](int32_t y) -> int32_t {
                    y = std::clamp(y, 0, height - 1);
                    if (horizontalTaps > 1)
                        return HorizontalValue(job, horizontalTaps, column, y, b);
                    const int32_t x = job.mSrcX + c;
                    return (x < 0 || x >= width) ? 0 : 32 * SourceByte(job, y, x, b);
                };
                if (verticalTaps == 1) {
                    out[b] = static_cast<uint8_t>(std::clamp(value(job.mSrcY + r) >> 5, 0, 255));
                    continue;
                }
                const int16_t* d = job.mVertTable + static_cast<int64_t>(rowPhase.mPhase) * verticalTaps;
                uint32_t sum = 524288;
                for (int k = 0; k < verticalTaps; ++k)
                    sum += static_cast<uint32_t>(value(rowPhase.mBase - (verticalTaps / 2 - 1) + k) * d[k]);
                out[b] = static_cast<uint8_t>(std::clamp(static_cast<int32_t>(sum) >> 20, 0, 255));
            }
        }
    }
}

namespace {

template <int H, int V, int S, bool Wide>
void Row(const QVResamplePlaneJob* job)
{
    ReferenceResampleRow(*job, H, V);
}

}  // namespace

const ResampleRowSet kResampleRowsReference = {"Reference", {QV_RESAMPLE_MEMBERS(QV_RESAMPLE_TABLE_ENTRY)}};
