/*
 * Stores the filter description and takes one shared coefficient table for it, leaving the other
 * precision's pointer null.
 */
#include "portable-core/sound/resampling/CSampleRateConverterExactBase.h"

CSampleRateConverterExactBase::CSampleRateConverterExactBase(const CResamplingFilterSpec& spec, bool useDouble)
    : CResamplingFilterSpec(spec)
{
    if (useDouble)
        mDoubleCoefficients = CDoubleFilterCoefficients::Get(spec);
    else
        mFloatCoefficients = CFloatFilterCoefficients::Get(spec);
}
