/*
 * Holds the source for the rate converters and gives defaults that refuse: a converter that
 * overrides none of them cannot change filter or rate and has no source offset.
 */
#include "portable-core/sound/resampling/CSampleRateConverterBase.h"

CSampleRateConverterBase::CSampleRateConverterBase(const CCountedPtr<CSoundPullSocket>& source,
                                                   const CSoundTraits& traits)
    : CSoundPullSocket(traits), mSource(source)
{
}

CSampleRateConverterBase::~CSampleRateConverterBase() = default;

bool CSampleRateConverterBase::SetFilterSpec(const CResamplingFilterSpec&, bool, const Int64&) { return false; }

bool CSampleRateConverterBase::SetOutputRate(int, const Int64&) { return false; }

Int64 CSampleRateConverterBase::GetSourceOffset() const { return kSequential; }
