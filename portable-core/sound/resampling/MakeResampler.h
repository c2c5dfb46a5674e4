#pragma once

#include "portable-core/imageconversion/CResamplingFilterSpec.h"
#include "portable-core/sound/CResamplingQuality.h"
#include "portable-core/sound/resampling/CSampleRateConverterBase.h"

// How a quality record and a rate pair become a filter and a resampler.

// Taps per phase: quality × 240 rounded up to a multiple of 8, at least 8.
int32_t TapsForQuality(double quality);
// The reduced ratio of the two rates with the record's taps; throws
// kSocketParameterError for a rate of 0 or less.
CResamplingFilterSpec ResamplerSpec(int sourceRate, int outputRate, WindowFunction window,
                                    const CResamplingQuality& quality);
// Whether the exact resamplers of this record use double coefficients.
bool UsesDoubleCoefficients(const CResamplingQuality& quality);
// Frames of the pull cache for a source of the given frame size.
Int64 PullCacheFrames(const CResamplingQuality& quality, int32_t sourceFrameSize);
// Frames of the push resampler's input block.
Int64 PushBlockFrames(const CResamplingQuality& quality);
// Frames the pull converter adds to its count for the filter tail.
Int64 PullTailFrames(const CResamplingFilterSpec& spec, bool includeTail);

// The inner resampler of a pull converter: the chunky one in mode 5 without a
// source offset, else the exact one.
CCountedPtr<CSampleRateConverterBase> MakeResampler(const CCountedPtr<CSoundPullSocket>& source,
                                                    const CResamplingFilterSpec& spec,
                                                    const CResamplingQuality& quality, const Int64& sourceOffset);
