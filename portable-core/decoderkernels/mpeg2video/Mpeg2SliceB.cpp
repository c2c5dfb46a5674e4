// Mpeg2SliceB: B slices without window output.
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SliceB(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    return Mpeg2RunSlice<MpegSliceKind::B, 1, false>(context, cursor, params);
}

// The entry both stores the result word in params and returns it, so a caller may use either;
// context and cursor come from params.
uint32_t Mpeg2SliceBEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SliceB(params->context, params->cursor, params);
    params->result = result;
    return result;
}
