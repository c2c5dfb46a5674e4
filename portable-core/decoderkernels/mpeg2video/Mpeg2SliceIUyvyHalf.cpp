// Mpeg2SliceIUyvyHalf: I slices with the packed 4:2:2 window at half size (frame pictures only).
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SliceIUyvyHalf(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    return Mpeg2RunSlice<MpegSliceKind::S, 4, false>(context, cursor, params);
}

uint32_t Mpeg2SliceIUyvyHalfEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SliceIUyvyHalf(params->context, params->cursor, params);
    params->result = result;
    return result;
}
