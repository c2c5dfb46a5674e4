/*
 * Supplies the SSE4.1 slice core as a template definition for sources built for that instruction
 * set, while Mpeg2RunSlice calls the instantiations from ordinary code after testing the processor
 * flag.
 */
#pragma once

#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceForms.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegCoefficientRulesMpeg2.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegKernelFormSse41.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegWindowRulesMpeg2.h"
#include "portable-core/decoderkernels/mpegvideocommon/TMpegSliceDecoder.h"

// The SSE4.1 slice core; each kernel's SSE4.1 source instantiates it once.
template <MpegSliceKind Kind, int Group, bool LumaMap>
uint32_t Mpeg2SliceSse41(const MpegSliceView& view)
{
    // Only the form argument differs from the scalar path; coefficient and window rules are the
    // same.
    return TMpegSliceDecoder<MpegKernelFormSse41, MpegCoefficientRulesMpeg2>::DecodeSlice<Kind, Group, LumaMap,
                                                                                         MpegWindowRulesMpeg2>(view);
}
