/*
 * Scales, divides and converts sample vectors, one plain loop per routine. Each routine returns
 * without writing when a pointer is null, then picks a contiguous loop for unit strides or an
 * indexed loop for any others.
 */
#include "platform/accelerate/vDSP.h"

void vDSP_vsmul(const float* A, vDSP_Stride strideA, const float* B, float* D, vDSP_Stride strideD,
                vDSP_Length count)
{
    if (A == nullptr || B == nullptr || D == nullptr)
        return;
    // Read once before the loop, so B may point at an element that the writes to D change.
    const float scalar = *B;
    if (strideA == 1 && strideD == 1) {
        for (vDSP_Length n = 0; n < count; ++n)
            D[n] = A[n] * scalar;
        return;
    }
    // The cast keeps the index signed, so a negative stride walks backwards: n = 3 with stride -2
    // gives index -6.
    for (vDSP_Length n = 0; n < count; ++n)
        D[static_cast<long>(n) * strideD] = A[static_cast<long>(n) * strideA] * scalar;
}

void vDSP_vflt16(const short* A, vDSP_Stride strideA, float* D, vDSP_Stride strideD, vDSP_Length count)
{
    if (A == nullptr || D == nullptr)
        return;
    if (strideA == 1 && strideD == 1) {
        // No scaling: 32767 becomes 32767.0f.
        for (vDSP_Length n = 0; n < count; ++n)
            D[n] = static_cast<float>(A[n]);
        return;
    }
    for (vDSP_Length n = 0; n < count; ++n)
        D[static_cast<long>(n) * strideD] = static_cast<float>(A[static_cast<long>(n) * strideA]);
}

void vDSP_vsdiv(const float* A, vDSP_Stride strideA, const float* B, float* D, vDSP_Stride strideD,
                vDSP_Length count)
{
    if (A == nullptr || B == nullptr || D == nullptr)
        return;
    const float divisor = *B;
    if (strideA == 1 && strideD == 1) {
        for (vDSP_Length n = 0; n < count; ++n)
            D[n] = A[n] / divisor;
        return;
    }
    for (vDSP_Length n = 0; n < count; ++n)
        D[static_cast<long>(n) * strideD] = A[static_cast<long>(n) * strideA] / divisor;
}
