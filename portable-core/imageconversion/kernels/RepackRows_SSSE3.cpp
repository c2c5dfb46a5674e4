// The SSSE3 variant of the repacking rows, built for SSSE3 with SSE4.1: the
// channel swaps by byte shuffles.
#include "portable-core/imageconversion/kernels/RepackRows_SIMD.h"

QV_REPACK_ROW_SET(kRepackRowsSSSE3, "SSSE3");
