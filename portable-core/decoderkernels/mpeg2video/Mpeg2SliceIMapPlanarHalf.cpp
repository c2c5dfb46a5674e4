// Mpeg2SliceIMapPlanarHalf: I slices with the planar 4:2:0 window at half size (frame pictures only), recording the luma overflow map.
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SliceIMapPlanarHalf(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    return Mpeg2RunSlice<MpegSliceKind::S, 7, true>(context, cursor, params);
}

uint32_t Mpeg2SliceIMapPlanarHalfEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SliceIMapPlanarHalf(params->context, params->cursor, params);
    params->result = result;
    return result;
}
