// The SSSE3 variant of the colour-matrix rows, built for SSSE3 with SSE4.1: pixel bytes split by byte shuffles.
#include "portable-core/imageconversion/kernels/MatrixRows_SIMD.h"

QV_MATRIX_ROW_SET(kMatrixRowsSSSE3, "SSSE3");
