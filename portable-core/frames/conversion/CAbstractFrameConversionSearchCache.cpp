/*
 * Builds the two kinds of remembered search entry, one with a found branch point and one with the
 * no-tree marker.
 */
#include "portable-core/frames/conversion/CAbstractFrameConversionSearchCache.h"

CAbstractFrameConversionSearchCache::CAbstractFrameConversionSearchCache(
    const CAbstractFrameConversion& conversion, const int32_t& depth,
    const CAbstractFrameConversionBranchPoint& branchPoint)
    : mConversion(conversion), mBranchPoint(branchPoint), mMaxDepth(depth)
{
}

// HasTree looks at the scheme alone, so the wildcard frame description stored beside kNoTree
// carries no result.
CAbstractFrameConversionSearchCache::CAbstractFrameConversionSearchCache(const CAbstractFrameConversion& conversion,
                                                                         const int32_t& depth)
    : mConversion(conversion),
      mBranchPoint{CAbstractFrameSpec(kFrameTypeAny, nullptr, kFrameMapModeAny, kFrameSubtypeDefault),
                   CAbstractFrameConversionBranchPoint::kNoTree},
      mMaxDepth(depth)
{
}
