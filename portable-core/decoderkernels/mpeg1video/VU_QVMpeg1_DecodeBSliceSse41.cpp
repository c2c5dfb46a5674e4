// The SSE4.1 instantiation of VU_QVMpeg1_DecodeBSlice (built for SSE4.1).
#include "portable-core/decoderkernels/mpeg1video/QVMpeg1SliceSse41Body.h"

template uint32_t QVMpeg1SliceSse41<MpegSliceKind::B, 1, false, false>(const MpegSliceView& view);
