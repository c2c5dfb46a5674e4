#pragma once

#include "portable-core/decoderkernels/mpegvideocommon/MpegSliceView.h"

#include <cstdint>

// The SIMD instantiations of the QV_MPEG1 slice kernels by picture kind,
// output group, luma map and coefficient rules (true: ISO/IEC 13818-2), each
// built in its kernel's own SSE4.1 source; a kernel calls its own only when
// the feature word has SSE4.1.
template <MpegSliceKind Kind, int Group, bool LumaMap, bool Mpeg2Rules>
uint32_t QVMpeg1SliceSse41(const MpegSliceView& view);
