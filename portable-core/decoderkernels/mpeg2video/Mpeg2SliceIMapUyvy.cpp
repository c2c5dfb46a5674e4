// Mpeg2SliceIMapUyvy: I slices with the packed 4:2:2 window, recording the luma overflow map.
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SliceIMapUyvy(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    return Mpeg2RunSlice<MpegSliceKind::S, 2, true>(context, cursor, params);
}

uint32_t Mpeg2SliceIMapUyvyEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SliceIMapUyvy(params->context, params->cursor, params);
    params->result = result;
    return result;
}
