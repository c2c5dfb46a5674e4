#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "portable-core/imageconversion/kernels/QVResamplePlaneJob.h"

// What every variant of the resample rows shares: the phase walk, the
// clamp, and the cases that write a plane without filtering.

inline int32_t ClampToInt16(int32_t v) { return std::clamp(v, -32768, 32767); }

// A phase and base pair: start at phase 0 and the given base; each step adds
// the step to the phase and moves the base on by whole periods.
struct QVResamplePhase {
    int32_t mPhases;
    int32_t mStep;
    int32_t mPhase = 0;
    int32_t mBase;

    QVResamplePhase(int32_t phases, int32_t step, int32_t base) : mPhases(phases), mStep(step), mBase(base) {}
    void Advance()
    {
        mPhase += mStep;
        while (mPhase >= mPhases) {
            mPhase -= mPhases;
            ++mBase;
        }
    }
};

// Writes 0 over the destination's elements.
inline void ClearResampleDestination(const QVResamplePlaneJob& job)
{
    const int64_t bytes = static_cast<int64_t>(job.mDstWidth) * (job.mBitsPerElement / 8);
    for (int32_t r = 0; r < job.mDstHeight; ++r)
        std::memset(job.mDstPlane + static_cast<int64_t>(r) * job.mDstRowBytes, 0, static_cast<size_t>(bytes));
}

// False when the plane is done without filtering: an empty destination is
// left alone, and a source without rows or columns gives 0 everywhere.
inline bool ResamplePrologue(const QVResamplePlaneJob& job)
{
    if (job.mDstWidth <= 0 || job.mDstHeight <= 0)
        return false;
    if (job.mSrcWidth <= 0 || job.mSrcHeight <= 0) {
        ClearResampleDestination(job);
        return false;
    }
    return true;
}

// The whole plane is 0 when the first row the rows read lies below the
// source: mSrcY - (V/2 - 1) for a vertical pass, mSrcY without one.
inline bool ResampleReadsBelowPlane(const QVResamplePlaneJob& job, int verticalTaps)
{
    const int32_t first = verticalTaps > 1 ? job.mSrcY - (verticalTaps / 2 - 1) : job.mSrcY;
    return first >= job.mSrcHeight;
}

// The reference, for any member's shape.
void ReferenceResampleRow(const QVResamplePlaneJob& job, int horizontalTaps, int verticalTaps);
