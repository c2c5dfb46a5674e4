// Mpeg2SlicePPlanarFiltered: P slices with the planar 4:2:0 window filtered vertically.
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SlicePPlanarFiltered(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    // These three arguments have to match the explicit instantiation in the SSE4.1 source; a
    // combination instantiated nowhere would leave the call in Mpeg2RunSlice unresolved at link
    // time.
    return Mpeg2RunSlice<MpegSliceKind::A, 6, false>(context, cursor, params);
}

uint32_t Mpeg2SlicePPlanarFilteredEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SlicePPlanarFiltered(params->context, params->cursor, params);
    params->result = result;
    return result;
}
