#pragma once

// The vector routines of the Accelerate stand-in that the engine calls.

// Signed element stride of the vector routines.
typedef long vDSP_Stride;
// Element count of the vector routines.
typedef unsigned long vDSP_Length;

// D[n * strideD] = A[n * strideA] * B for n below count; A and D may be the
// same vector (in-place scaling).
void vDSP_vsmul(const float* A, vDSP_Stride strideA, const float* B, float* D, vDSP_Stride strideD,
                vDSP_Length count);

// D[n * strideD] = A[n * strideA] as float, for n below count.
void vDSP_vflt16(const short* A, vDSP_Stride strideA, float* D, vDSP_Stride strideD, vDSP_Length count);

// D[n * strideD] = A[n * strideA] / B, for n below count; A and D may be
// the same vector.
void vDSP_vsdiv(const float* A, vDSP_Stride strideA, const float* B, float* D, vDSP_Stride strideD,
                vDSP_Length count);
