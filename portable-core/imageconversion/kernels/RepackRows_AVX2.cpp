// The AVX2 variant of the repacking rows: packed 4:2:2 to 4:2:0, planar to
// packed 4:2:2 and the channel swaps 32 pixels (swaps 16) a step in 256-bit
// registers, the rest by the 128-bit body in its three-operand encoding.
#include "portable-core/imageconversion/kernels/RepackRows_SIMD.h"

QV_REPACK_ROW_SET(kRepackRowsAVX2, "AVX2");
