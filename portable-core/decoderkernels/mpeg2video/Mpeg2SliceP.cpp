// Mpeg2SliceP: P slices without window output.
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SliceP(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    // Group 1 selects the core without window output, and the last false leaves the luma map out;
    // changing either argument needs a matching SSE4.1 instantiation.
    return Mpeg2RunSlice<MpegSliceKind::A, 1, false>(context, cursor, params);
}

uint32_t Mpeg2SlicePEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SliceP(params->context, params->cursor, params);
    params->result = result;
    return result;
}
