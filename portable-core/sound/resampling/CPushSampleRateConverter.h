#pragma once

#include "portable-core/sound/CResamplingQuality.h"
#include "portable-core/sound/resampling/CPushSampleRateConverterExact.h"

// The push converter the socket layer makes for a writer at another rate: the
// exact push resampler with the filter description, precision and block the record gives.
class CPushSampleRateConverter : public CPushSampleRateConverterExact {
public:
    // Rates of 0 or less throw kSocketParameterError.
    CPushSampleRateConverter(const CCountedPtr<CSoundPushSocket>& downstream, int inputRate,
                             const CSampleType& inputType, const CResamplingQuality& quality, WindowFunction window);
    CPushSampleRateConverter(const CCountedPtr<CSoundPushSocket>& downstream, const CResamplingFilterSpec& spec,
                             const CSampleType& inputType, const CResamplingQuality& quality);
};
