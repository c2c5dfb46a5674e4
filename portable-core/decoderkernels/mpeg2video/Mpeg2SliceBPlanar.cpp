// Mpeg2SliceBPlanar: B slices with the planar 4:2:0 window.
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceKernel.h"

uint32_t Mpeg2SliceBPlanar(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    // Group 5 is the planar 4:2:0 window; the trailing false means no luma overflow map is
    // recorded, unlike in the I-slice map kernels.
    return Mpeg2RunSlice<MpegSliceKind::B, 5, false>(context, cursor, params);
}

uint32_t Mpeg2SliceBPlanarEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SliceBPlanar(params->context, params->cursor, params);
    params->result = result;
    return result;
}
