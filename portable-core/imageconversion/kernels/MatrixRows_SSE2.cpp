// The SSE2 variant of the colour-matrix rows, built for SSE2 only.
#include "portable-core/imageconversion/kernels/MatrixRows_SIMD.h"

QV_MATRIX_ROW_SET(kMatrixRowsSSE2, "SSE2");
