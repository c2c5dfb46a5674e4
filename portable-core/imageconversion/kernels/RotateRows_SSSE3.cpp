// The SSSE3 variant of the rotate rows, built for SSSE3 with SSE4.1.
#include "portable-core/imageconversion/kernels/RotateRows_SIMD.h"

QV_ROTATE_ROW_SET(kRotateRowsSSSE3, "SSSE3");
