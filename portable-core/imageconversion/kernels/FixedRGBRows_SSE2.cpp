// The SSE2 variant of the fixed BT.601 rows, built for SSE2 only.
#include "portable-core/imageconversion/kernels/FixedRGBRows_SIMD.h"

QV_FIXED_RGB_ROW_SET(kFixedRGBRowsSSE2, "SSE2");
