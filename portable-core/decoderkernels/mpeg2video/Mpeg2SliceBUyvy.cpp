// Mpeg2SliceBUyvy: B slices with the packed 4:2:2 window.
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SliceBUyvy(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    return Mpeg2RunSlice<MpegSliceKind::B, 2, false>(context, cursor, params);
}

// The same word goes to params->result and to the caller; params must be non-null, since its
// context and cursor are read first.
uint32_t Mpeg2SliceBUyvyEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SliceBUyvy(params->context, params->cursor, params);
    params->result = result;
    return result;
}
