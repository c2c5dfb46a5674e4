// The AVX2 variant of the fixed BT.601 rows, built for AVX2.
#include "portable-core/imageconversion/kernels/FixedRGBRows_SIMD.h"

QV_FIXED_RGB_ROW_SET(kFixedRGBRowsAVX2, "AVX2");
