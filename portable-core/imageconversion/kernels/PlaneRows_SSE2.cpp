// The SSE2 variant of the plane rows, built for SSE2 only.
#include "portable-core/imageconversion/kernels/PlaneRows_SIMD.h"

QV_PLANE_ROW_SET(kPlaneRowsSSE2, "SSE2");
