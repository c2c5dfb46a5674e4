// The SSE4.1 instantiation of Mpeg2SlicePPlanarFiltered (built for SSE4.1).
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceSse41Body.h"

template uint32_t Mpeg2SliceSse41<MpegSliceKind::A, 6, false>(const MpegSliceView& view);
