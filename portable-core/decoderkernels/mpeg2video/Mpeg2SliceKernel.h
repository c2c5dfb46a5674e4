#pragma once

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceForms.h"
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceFront.h"
#include "portable-core/decoderkernels/mpeg2video/QV_MPEG2.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegCoefficientRulesMpeg2.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegKernelFormScalar.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegWindowRulesMpeg2.h"
#include "portable-core/decoderkernels/mpegvideocommon/TMpegSliceDecoder.h"

// The body every MPEG-2 slice kernel shares: the front, then the slice core
// for the kernel's kind, group and map in the form the processor allows.
// Included by the kernels' dispatching sources only.
template <MpegSliceKind Kind, int Group, bool LumaMap>
inline uint32_t Mpeg2RunSlice(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    MpegSliceView view;
    if (!Mpeg2PrepareSliceView(context, cursor, params, view))
        return ResultNoMacroblock;
    if ((NoxCpuInfo.featureFlags & NoxCpuSSE41) != 0)
        return Mpeg2SliceSse41<Kind, Group, LumaMap>(view);
    return TMpegSliceDecoder<MpegKernelFormScalar, MpegCoefficientRulesMpeg2>::DecodeSlice<Kind, Group, LumaMap,
                                                                                          MpegWindowRulesMpeg2>(view);
}
