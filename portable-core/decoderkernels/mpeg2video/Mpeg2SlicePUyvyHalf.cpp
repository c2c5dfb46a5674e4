// Mpeg2SlicePUyvyHalf: P slices with the packed 4:2:2 window at half size (frame pictures only).
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SlicePUyvyHalf(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    return Mpeg2RunSlice<MpegSliceKind::A, 4, false>(context, cursor, params);
}

uint32_t Mpeg2SlicePUyvyHalfEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SlicePUyvyHalf(params->context, params->cursor, params);
    params->result = result;
    return result;
}
