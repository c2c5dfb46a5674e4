// Mpeg2SliceIMap: I slices without window output, recording the luma overflow map.
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SliceIMap(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    return Mpeg2RunSlice<MpegSliceKind::S, 1, true>(context, cursor, params);
}

uint32_t Mpeg2SliceIMapEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SliceIMap(params->context, params->cursor, params);
    params->result = result;
    return result;
}
