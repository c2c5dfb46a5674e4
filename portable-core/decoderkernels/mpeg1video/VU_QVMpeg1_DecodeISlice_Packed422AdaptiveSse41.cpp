// The SSE4.1 instantiation of VU_QVMpeg1_DecodeISlice_Packed422Adaptive (built for SSE4.1).
#include "portable-core/decoderkernels/mpeg1video/QVMpeg1SliceSse41Body.h"

template uint32_t QVMpeg1SliceSse41<MpegSliceKind::S, 3, false, false>(const MpegSliceView& view);
