// The intra-slice kernel without window output that records the luma
// overflow map, its scalar instantiation and the pick of its form.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceForms.h"
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceFront.h"
#include "portable-core/decoderkernels/mpeg2video/QV_MPEG2.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegCoefficientRulesMpeg2.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegKernelFormScalar.h"
#include "portable-core/decoderkernels/mpegvideocommon/TMpegSliceDecoder.h"

uint32_t Mpeg2SliceIMap(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params)
{
    MpegSliceView view;
    if (!Mpeg2PrepareSliceView(context, cursor, params, view))
        return kMpeg2ResultNoMacroblock;
    if ((NoxCpuInfo.featureFlags & NoxCpuSSE41) != 0)
        return Mpeg2SliceIMapSse41(view);
    return TMpegSliceDecoder<MpegKernelFormScalar, MpegCoefficientRulesMpeg2>::DecodeSlice<MpegSliceKind::S, 1, true>(
        view);
}

uint32_t Mpeg2SliceIMapEntry(Mpeg2SliceParams* params)
{
    const uint32_t result = Mpeg2SliceIMap(params->context, params->cursor, params);
    params->result = result;
    return result;
}
