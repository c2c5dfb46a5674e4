/*
 * Turns a quality record into the arguments of the exact push resampler, which does the converting
 * and checks the filter; one constructor derives that filter from the two rates, the other is
 * given it.
 */
#include "portable-core/sound/resampling/CPushSampleRateConverter.h"

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sound/resampling/MakeResampler.h"

namespace {

int DownstreamRate(const CCountedPtr<CSoundPushSocket>& downstream)
{
    // This runs while the base class's arguments are still being built, before the base can check
    // the pointer itself, so null has to be caught here.
    if (!downstream)
        NoxThrowIfFailed(kSocketParameterError);
    return downstream->GetSampleRate();
}

bool PushUsesDouble(const CResamplingQuality& quality)
{
    // Mode 1 computes in doubles on every processor, the other modes only where AVX2 is present.
    return quality.mode == 1 || (NoxGetCpuFeatureFlags() & NoxCpuAVX2) != 0;
}

}  // namespace

CPushSampleRateConverter::CPushSampleRateConverter(const CCountedPtr<CSoundPushSocket>& downstream, int inputRate,
                                                   const CSampleType& inputType, const CResamplingQuality& quality,
                                                   WindowFunction window)
    : CPushSampleRateConverterExact(downstream, ResamplerSpec(inputRate, DownstreamRate(downstream), window, quality),
                                    inputType, PushUsesDouble(quality), PushBlockFrames(quality),
                                    quality.includeTail)
{
}

CPushSampleRateConverter::CPushSampleRateConverter(const CCountedPtr<CSoundPushSocket>& downstream,
                                                   const CResamplingFilterSpec& spec, const CSampleType& inputType,
                                                   const CResamplingQuality& quality)
    : CPushSampleRateConverterExact(downstream, spec, inputType, PushUsesDouble(quality), PushBlockFrames(quality),
                                    quality.includeTail)
{
}
