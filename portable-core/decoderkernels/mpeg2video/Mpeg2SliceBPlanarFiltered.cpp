// Mpeg2SliceBPlanarFiltered: B slices with the planar 4:2:0 window filtered vertically.
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SliceBPlanarFiltered(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    // Only the group number separates this from the other B kernels: 6 here, 5 for the unfiltered
    // planar window, 1 for no window at all.
    return Mpeg2RunSlice<MpegSliceKind::B, 6, false>(context, cursor, params);
}

uint32_t Mpeg2SliceBPlanarFilteredEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SliceBPlanarFiltered(params->context, params->cursor, params);
    params->result = result;
    return result;
}
