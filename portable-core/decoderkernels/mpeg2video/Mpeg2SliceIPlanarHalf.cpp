// Mpeg2SliceIPlanarHalf: I slices with the planar 4:2:0 window at half size (frame pictures only).
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SliceIPlanarHalf(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    return Mpeg2RunSlice<MpegSliceKind::S, 7, false>(context, cursor, params);
}

uint32_t Mpeg2SliceIPlanarHalfEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SliceIPlanarHalf(params->context, params->cursor, params);
    params->result = result;
    return result;
}
