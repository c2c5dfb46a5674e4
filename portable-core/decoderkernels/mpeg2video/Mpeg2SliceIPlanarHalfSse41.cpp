// The SSE4.1 instantiation of Mpeg2SliceIPlanarHalf (built for SSE4.1).
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceSse41Body.h"

template uint32_t Mpeg2SliceSse41<MpegSliceKind::S, 7, false>(const MpegSliceView& view);
