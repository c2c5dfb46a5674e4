// Mpeg2SliceIMapPlanarFiltered: I slices with the planar 4:2:0 window filtered vertically, recording the luma overflow map.
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SliceIMapPlanarFiltered(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    return Mpeg2RunSlice<MpegSliceKind::S, 6, true>(context, cursor, params);
}

uint32_t Mpeg2SliceIMapPlanarFilteredEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SliceIMapPlanarFiltered(params->context, params->cursor, params);
    params->result = result;
    return result;
}
