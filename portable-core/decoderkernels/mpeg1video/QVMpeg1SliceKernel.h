#pragma once

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/mpeg1video/QVMpeg1CoefficientRules.h"
#include "portable-core/decoderkernels/mpeg1video/QVMpeg1SliceForms.h"
#include "portable-core/decoderkernels/mpeg1video/QVMpeg1SliceFront.h"
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegKernelFormScalar.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegWindowRulesMpeg1.h"
#include "portable-core/decoderkernels/mpegvideocommon/TMpegSliceDecoder.h"

#include <cstring>

// The body every QV_MPEG1 slice kernel shares: the front, then the slice core
// for the kernel's kind, group, map and coefficient rules in the form the
// processor allows. Included by the kernels' dispatching sources only.
template <MpegSliceKind Kind, int Group, bool LumaMap, bool Mpeg2Rules = false>
inline uint32_t QVMpeg1RunSlice(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job)
{
    using Rules = QVMpeg1CoefficientRules<Mpeg2Rules>;
    MpegSliceView view;
    if (!QVMpeg1PrepareSliceView(picture, reader, job, view))
        return QVMPEG1_RESULT_NOTHING_DECODED;
    // Intra blocks are stored without a prediction; the block buffer's
    // prediction is left zero, as a zeroed prediction under every store.
    if constexpr (Kind == MpegSliceKind::S)
        std::memset(job->blockBuffer->prediction, 0, sizeof job->blockBuffer->prediction);
    if ((NoxCpuInfo.featureFlags & NoxCpuSSE41) != 0)
        return QVMpeg1SliceSse41<Kind, Group, LumaMap, Mpeg2Rules>(view);
    return TMpegSliceDecoder<MpegKernelFormScalar, Rules>::template DecodeSlice<Kind, Group, LumaMap,
                                                                                MpegWindowRulesMpeg1>(view);
}
