#pragma once

#include "portable-core/decoderkernels/mpegvideocommon/MpegSliceView.h"

#include <cstdint>

// The SIMD instantiations of the slice kernels, each built in its own
// SSE4.1 source; a kernel calls its own only when the feature word has SSE4.1.
uint32_t Mpeg2SliceIMapSse41(const MpegSliceView& view);
