// Mpeg2SliceBUyvyHalf: B slices with the packed 4:2:2 window at half size (frame pictures only).
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SliceBUyvyHalf(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    return Mpeg2RunSlice<MpegSliceKind::B, 4, false>(context, cursor, params);
}

uint32_t Mpeg2SliceBUyvyHalfEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SliceBUyvyHalf(params->context, params->cursor, params);
    params->result = result;
    return result;
}
