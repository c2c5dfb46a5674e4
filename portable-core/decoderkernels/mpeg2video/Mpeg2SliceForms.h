#pragma once

#include "portable-core/decoderkernels/mpegvideocommon/MpegSliceView.h"

#include <cstdint>

// The SIMD instantiations of the slice kernels by picture kind, window
// group and luma overflow map, each built in its kernel's own SSE4.1
// source; a kernel calls its own only when the feature word has SSE4.1.
template <MpegSliceKind Kind, int Group, bool LumaMap>
uint32_t Mpeg2SliceSse41(const MpegSliceView& view);
