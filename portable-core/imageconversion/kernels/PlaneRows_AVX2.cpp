// The AVX2 variant of the plane rows: copies and averages 32 bytes a step in
// 256-bit registers, the rest by the 128-bit body in its three-operand
// encoding.
#include "portable-core/imageconversion/kernels/PlaneRows_SIMD.h"

QV_PLANE_ROW_SET(kPlaneRowsAVX2, "AVX2");
