// The SSE2 variant of the resample rows.
#include "portable-core/imageconversion/kernels/ResampleRows_SIMD.h"

QV_RESAMPLE_ROW_SET(kResampleRowsSSE2, "SSE2");
