/*
 * Ties a backend resource to the pair of traits and the kind it was created with, so that Fits can
 * tell whether it serves a request.
 */
#include "portable-core/frames/conversion/CAbstractConversionProcessor.h"

#include "portable-core/frames/conversion/CAbstractFrameConverter.h"

CAbstractConversionProcessor::CAbstractConversionProcessor(const CImageTraits& sourceTraits,
                                                           const CImageTraits& destTraits,
                                                           const CCountedObjectPtr& resource, int32_t kind)
    : mSourceTraits(sourceTraits), mDestTraits(destTraits), mResource(resource), mKind(kind)
{
}

CAbstractConversionProcessor::~CAbstractConversionProcessor()
{
    mNext = nullptr;
    mOwner = nullptr;
    mResource = nullptr;
}

bool CAbstractConversionProcessor::Fits(int32_t kind, const CImageTraits& sourceTraits,
                                        const CImageTraits& destTraits) const
{
    const CImageMatchRule rule{7, 7, 7};
    // With mKind 3, a request of kind 0 or 3 goes on to the traits, while kind 2 fails without
    // comparing them.
    return (kind == 0 || kind == mKind) && mSourceTraits.Matches(sourceTraits, rule) &&
           mDestTraits.Matches(destTraits, rule);
}
