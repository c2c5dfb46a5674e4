/*
 * Defines the SSE4.1 slice template that QVMpeg1SliceForms.h only declares, so sources that
 * include just the declaration link to an instantiation built elsewhere.
 */
#pragma once

#include "portable-core/decoderkernels/mpeg1video/QVMpeg1CoefficientRules.h"
#include "portable-core/decoderkernels/mpeg1video/QVMpeg1SliceForms.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegKernelFormSse41.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegWindowRulesMpeg1.h"
#include "portable-core/decoderkernels/mpegvideocommon/TMpegSliceDecoder.h"

// The SSE4.1 slice core; each kernel's SSE4.1 source instantiates it once.
template <MpegSliceKind Kind, int Group, bool LumaMap, bool Mpeg2Rules>
uint32_t QVMpeg1SliceSse41(const MpegSliceView& view)
{
    using Rules = QVMpeg1CoefficientRules<Mpeg2Rules>;
    // Apart from the kernel form, the arguments match the scalar call in QVMpeg1RunSlice; change
    // both together.
    return TMpegSliceDecoder<MpegKernelFormSse41, Rules>::template DecodeSlice<Kind, Group, LumaMap,
                                                                               MpegWindowRulesMpeg1>(view);
}
