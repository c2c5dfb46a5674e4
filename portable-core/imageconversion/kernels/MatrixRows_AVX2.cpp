// The AVX2 variant of the colour-matrix rows, built for AVX2: the same 128-bit body in its three-operand encoding.
#include "portable-core/imageconversion/kernels/MatrixRows_SIMD.h"

QV_MATRIX_ROW_SET(kMatrixRowsAVX2, "AVX2");
