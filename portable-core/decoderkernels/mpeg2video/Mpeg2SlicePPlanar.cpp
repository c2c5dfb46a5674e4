// Mpeg2SlicePPlanar: P slices with the planar 4:2:0 window.
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SlicePPlanar(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    return Mpeg2RunSlice<MpegSliceKind::A, 5, false>(context, cursor, params);
}

// Context and cursor come out of the same block that receives the result, so the caller fills both
// in before the call and reads the result afterwards.
uint32_t Mpeg2SlicePPlanarEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SlicePPlanar(params->context, params->cursor, params);
    params->result = result;
    return result;
}
