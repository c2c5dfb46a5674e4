/*
 * Turns a quality record and a pair of rates into filter sizes, buffer sizes and a ready
 * resampler. ResamplerSpec reduces the rates and takes its tap count from TapsForQuality.
 * MakeResampler takes such a description and picks the converter class, asking the other helpers
 * for precision and cache size. The functions keep no state of their own.
 */
#include "portable-core/sound/resampling/MakeResampler.h"

#include <algorithm>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/imageconversion/ResamplingWindows.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sound/resampling/CSampleRateConverterChunky.h"
#include "portable-core/sound/resampling/CSampleRateConverterExact.h"

int32_t TapsForQuality(double quality)
{
    // Clamped before the conversion so that no quality overflows it.
    const double scaled = std::clamp(quality * 240.0, -1.0e6, 1.0e6);
    // The fraction is dropped before rounding up: 0.51 gives 122.4, then 122, then 129 & ~7 = 128.
    const int32_t taps = (static_cast<int32_t>(scaled) + 7) & ~7;
    // Zero and negative qualities end here too, since their rounded value is 0 or less.
    return taps <= 7 ? 8 : taps;
}

CResamplingFilterSpec ResamplerSpec(int sourceRate, int outputRate, WindowFunction window,
                                    const CResamplingQuality& quality)
{
    if (sourceRate <= 0 || outputRate <= 0)
        NoxThrowIfFailed(kSocketParameterError);
    // For 44100 to 48000 the divisor is 300, which gives 160 phases and a step of 147.
    const int g = GreatestCommonDivisor(sourceRate, outputRate);
    return {window, outputRate / g, sourceRate / g, TapsForQuality(quality.quality)};
}

bool UsesDoubleCoefficients(const CResamplingQuality& quality)
{
    switch (quality.mode) {
    case 1:
        return true;
    case 2:
    case 4:
    case 5:
        return false;
    default:
        return (NoxGetCpuFeatureFlags() & NoxCpuAVX2) != 0;
    }
}

Int64 PullCacheFrames(const CResamplingQuality& quality, int32_t sourceFrameSize)
{
    Int64 frames = sourceFrameSize > 0 ? quality.bufferBytes / sourceFrameSize : 0;
    // A frame size of 0 or less also ends up with this minimum.
    frames = std::max<Int64>(frames, 1024);
    if (quality.mode == 4)
        frames = std::min<Int64>(frames, 0x4000);
    return frames;
}

Int64 PushBlockFrames(const CResamplingQuality& quality)
{
    if (quality.mode == 4 && quality.bufferBytes >= 0x40010)
        return 0x4000;
    return quality.bufferBytes / 16;
}

Int64 PullTailFrames(const CResamplingFilterSpec& spec, bool includeTail)
{
    if (!includeTail)
        return 0;
    // The product is formed in 64 bits before the division. With 120 taps, 160 phases and step 147
    // it gives 130, rounded up to 136.
    return ((Int64(spec.mTapCount) * spec.mPhaseCount) / spec.mStep + 7) & ~Int64(7);
}

CCountedPtr<CSampleRateConverterBase> MakeResampler(const CCountedPtr<CSoundPullSocket>& source,
                                                    const CResamplingFilterSpec& spec,
                                                    const CResamplingQuality& quality, const Int64& sourceOffset)
{
    if (!source)
        NoxThrowIfFailed(kSocketParameterError);
    // A mode 5 request with a real offset falls through to the exact converter, with float
    // coefficients.
    if (quality.mode == 5 && sourceOffset == kSequential)
        return CCountedPtr<CSampleRateConverterBase>(
            new CSampleRateConverterChunky(source, spec, quality.bufferBytes, false));
    const int32_t frameSize = source->mFrameSize;
    return CCountedPtr<CSampleRateConverterBase>(new CSampleRateConverterExact(
        source, spec, UsesDoubleCoefficients(quality), PullCacheFrames(quality, frameSize), 0, sourceOffset));
}
