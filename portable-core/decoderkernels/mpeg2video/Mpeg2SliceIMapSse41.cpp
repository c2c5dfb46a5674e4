// The SSE4.1 instantiation of Mpeg2SliceIMap (this source alone is built for SSE4.1).
#include "portable-core/decoderkernels/mpeg2video/Mpeg2SliceForms.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegCoefficientRulesMpeg2.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegKernelFormSse41.h"
#include "portable-core/decoderkernels/mpegvideocommon/TMpegSliceDecoder.h"

uint32_t Mpeg2SliceIMapSse41(const MpegSliceView& view)
{
    return TMpegSliceDecoder<MpegKernelFormSse41, MpegCoefficientRulesMpeg2>::DecodeSlice<MpegSliceKind::S, 1, true>(
        view);
}
