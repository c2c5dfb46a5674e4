// The SSSE3 variant of the plane rows, built for SSSE3 with SSE4.1.
#include "portable-core/imageconversion/kernels/PlaneRows_SIMD.h"

QV_PLANE_ROW_SET(kPlaneRowsSSSE3, "SSSE3");
