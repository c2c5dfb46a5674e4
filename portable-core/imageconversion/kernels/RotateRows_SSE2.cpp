// The SSE2 variant of the rotate rows.
#include "portable-core/imageconversion/kernels/RotateRows_SIMD.h"

QV_ROTATE_ROW_SET(kRotateRowsSSE2, "SSE2");
