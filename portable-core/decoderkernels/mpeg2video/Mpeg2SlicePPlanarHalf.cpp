// Mpeg2SlicePPlanarHalf: P slices with the planar 4:2:0 window at half size (frame pictures only).
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SlicePPlanarHalf(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    return Mpeg2RunSlice<MpegSliceKind::A, 7, false>(context, cursor, params);
}

uint32_t Mpeg2SlicePPlanarHalfEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SlicePPlanarHalf(params->context, params->cursor, params);
    params->result = result;
    return result;
}
