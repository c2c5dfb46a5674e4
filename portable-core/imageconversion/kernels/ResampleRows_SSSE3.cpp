// The SSSE3 variant of the resample rows, built for SSSE3 with SSE4.1.
#include "portable-core/imageconversion/kernels/ResampleRows_SIMD.h"

QV_RESAMPLE_ROW_SET(kResampleRowsSSSE3, "SSSE3");
