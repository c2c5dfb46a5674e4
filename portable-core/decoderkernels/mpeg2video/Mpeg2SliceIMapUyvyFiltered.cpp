// Mpeg2SliceIMapUyvyFiltered: I slices with the packed 4:2:2 window, filtered vertically where a macroblock asks for it, recording the luma overflow map.
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SliceIMapUyvyFiltered(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    return Mpeg2RunSlice<MpegSliceKind::S, 3, true>(context, cursor, params);
}

uint32_t Mpeg2SliceIMapUyvyFilteredEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SliceIMapUyvyFiltered(params->context, params->cursor, params);
    params->result = result;
    return result;
}
