// Mpeg2SliceBPlanar: answers "no macroblock" until the predicted and window-output stages exist.
#include "portable-core/decoderkernels/mpeg2video/QV_MPEG2.h"

uint32_t Mpeg2SliceBPlanar(Mpeg2PictureContext*, KernelBitCursor*, Mpeg2SliceParams*)
{
    return kMpeg2ResultNoMacroblock;
}

uint32_t Mpeg2SliceBPlanarEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SliceBPlanar(params->context, params->cursor, params);
    params->result = result;
    return result;
}
