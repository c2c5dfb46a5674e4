// The SSSE3 variant of the fixed BT.601 rows, built for SSSE3 with SSE4.1:
// packed rows split by byte shuffles.
#include "portable-core/imageconversion/kernels/FixedRGBRows_SIMD.h"

QV_FIXED_RGB_ROW_SET(kFixedRGBRowsSSSE3, "SSSE3");
