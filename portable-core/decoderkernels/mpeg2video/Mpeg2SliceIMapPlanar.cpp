// Mpeg2SliceIMapPlanar: I slices with the planar 4:2:0 window, recording the luma overflow map.
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SliceIMapPlanar(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    return Mpeg2RunSlice<MpegSliceKind::S, 5, true>(context, cursor, params);
}

uint32_t Mpeg2SliceIMapPlanarEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SliceIMapPlanar(params->context, params->cursor, params);
    params->result = result;
    return result;
}
