// The SSE2 variant of the repacking rows, built for SSE2 only.
#include "portable-core/imageconversion/kernels/RepackRows_SIMD.h"

QV_REPACK_ROW_SET(kRepackRowsSSE2, "SSE2");
