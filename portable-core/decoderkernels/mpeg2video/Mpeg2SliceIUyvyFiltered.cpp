// Mpeg2SliceIUyvyFiltered: I slices with the packed 4:2:2 window, filtered vertically where a macroblock asks for it.
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SliceIUyvyFiltered(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    return Mpeg2RunSlice<MpegSliceKind::S, 3, false>(context, cursor, params);
}

uint32_t Mpeg2SliceIUyvyFilteredEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SliceIUyvyFiltered(params->context, params->cursor, params);
    params->result = result;
    return result;
}
