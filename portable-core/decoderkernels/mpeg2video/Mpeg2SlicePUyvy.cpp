// Mpeg2SlicePUyvy: P slices with the packed 4:2:2 window.
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SlicePUyvy(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    return Mpeg2RunSlice<MpegSliceKind::A, 2, false>(context, cursor, params);
}

// When Mpeg2PrepareSliceView fails, ResultNoMacroblock travels the same way as a decoded result:
// stored in the block and also returned to the caller.
uint32_t Mpeg2SlicePUyvyEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SlicePUyvy(params->context, params->cursor, params);
    params->result = result;
    return result;
}
