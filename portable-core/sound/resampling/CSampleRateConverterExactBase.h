#pragma once

#include "portable-core/imageconversion/CResamplingFilterSpec.h"
#include "portable-core/imageconversion/TResamplingFilterCoefficients.h"
#include "portable-core/imageconversion/TSpeccedConstant.h"
#include "portable-core/objects/CCountedPtr.h"

using CFloatFilterCoefficients = TSpeccedConstant<TResamplingFilterCoefficients<float>>;
using CDoubleFilterCoefficients = TSpeccedConstant<TResamplingFilterCoefficients<double>>;

// The filter description of an exact resampler and its shared table, in float or in double:
// exactly one of the two pointers is set.
class CSampleRateConverterExactBase : public CResamplingFilterSpec {
public:
    CSampleRateConverterExactBase(const CResamplingFilterSpec& spec, bool useDouble);

    CCountedPtr<CFloatFilterCoefficients> mFloatCoefficients;
    CCountedPtr<CDoubleFilterCoefficients> mDoubleCoefficients;
};
