// Mpeg2SliceBUyvyFiltered: B slices with the packed 4:2:2 window, filtered vertically where a macroblock asks for it.
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SliceBUyvyFiltered(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    return Mpeg2RunSlice<MpegSliceKind::B, 3, false>(context, cursor, params);
}

uint32_t Mpeg2SliceBUyvyFilteredEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SliceBUyvyFiltered(params->context, params->cursor, params);
    params->result = result;
    return result;
}
