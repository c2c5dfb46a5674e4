// Mpeg2SliceIPlanar: I slices with the planar 4:2:0 window.
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SliceIPlanar(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    // Leaves the luma overflow map unrecorded, since the last argument is false;
    // Mpeg2SliceIMapPlanar makes the same call with true and records it.
    return Mpeg2RunSlice<MpegSliceKind::S, 5, false>(context, cursor, params);
}

uint32_t Mpeg2SliceIPlanarEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SliceIPlanar(params->context, params->cursor, params);
    params->result = result;
    return result;
}
