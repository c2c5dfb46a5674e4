#pragma once

#include <cstdint>

#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionBranchPoint.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"

// One remembered sub-search of a conversion search: the sub-conversion, the
// depth it ran with and the branch point of its cheapest tree, or the
// no-tree marker. Immutable once made.
class CAbstractFrameConversionSearchCache : public virtual CCountedObject {
public:
    CAbstractFrameConversionSearchCache(const CAbstractFrameConversion& conversion, const int32_t& depth,
                                        const CAbstractFrameConversionBranchPoint& branchPoint);
    // An entry that found no tree.
    CAbstractFrameConversionSearchCache(const CAbstractFrameConversion& conversion, const int32_t& depth);

    bool HasTree() const { return mBranchPoint.mScheme != CAbstractFrameConversionBranchPoint::kNoTree; }

    const CAbstractFrameConversion mConversion;
    const CAbstractFrameConversionBranchPoint mBranchPoint;
    const int32_t mMaxDepth;
};

using CAbstractFrameConversionSearchCachePtr = CCountedPtr<CAbstractFrameConversionSearchCache>;
