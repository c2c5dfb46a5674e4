#pragma once

#include <cstdint>

#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionBranchPoint.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionSearchCache.h"
#include "portable-core/logging/CRelayLogger.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/objects/CHashRecordKeyTraits.h"
#include "portable-core/objects/TBarebonesHashTable.h"

class CAbstractFrameConverter;

// One depth-bounded search for the cheapest tree of nodes that performs a
// conversion: a single registered step when there is one, else splits at
// intermediate frames, each costing one level of depth. Sub-searches are
// remembered per sub-conversion and depth for the search's life. Used by one
// thread.
class CAbstractFrameConversionSearch {
public:
    static constexpr int kCacheCapacity = 1000;

    // The logger may be null: the search then writes no lines.
    CAbstractFrameConversionSearch(const CCountedPtr<CAbstractFrameConverter>& converter,
                                   const CRelayLoggerPtr& logger, int32_t maxDepth);
    CAbstractFrameConversionSearch(const CAbstractFrameConversionSearch&) = delete;
    CAbstractFrameConversionSearch& operator=(const CAbstractFrameConversionSearch&) = delete;

    CAbstractFrameConversionNodePtr BuildTree(const CAbstractFrameConversion& conversion,
                                              const CAbstractFrameConversionNodePtr& sourceNode,
                                              const CAbstractFrameConversionNodePtr& destNode);
    CAbstractFrameConversionNodePtr BranchTree(const CAbstractFrameConversion& conversion,
                                               const CAbstractFrameConversionBranchPoint& point,
                                               const CAbstractFrameConversionNodePtr& sourceNode,
                                               const CAbstractFrameConversionNodePtr& destNode);
    CAbstractFrameConversionNodePtr SplitBranch(const CAbstractFrameConversion& conversion,
                                                const CAbstractFrameConversionBranchPoint& point,
                                                const CAbstractFrameConversionNodePtr& sourceNode);
    CAbstractFrameConversionNodePtr AliasBranch(const CAbstractFrameConversion& conversion,
                                                const CAbstractFrameConversionBranchPoint& point,
                                                const CAbstractFrameConversionNodePtr& sourceNode,
                                                const CAbstractFrameConversionNodePtr& destNode);

    // Ends: 0 the branch point, 1 the conversion's source, 2 its destination.
    static CAbstractFrameConversion MakeSubConversion(const CAbstractFrameConversionBranchPoint& point,
                                                      const CAbstractFrameConversion& conversion, int destEnd,
                                                      int sourceEnd, bool second);
    static CAbstractFrameConversionBranchPoint MakeBranchPoint(const CAbstractFrameConversion& conversion,
                                                               uint32_t scheme);
    // 1 to 8 scheme words.
    static int EnumerateBranchSchemes(const CAbstractFrameConversion& conversion, uint32_t values[8]);

    int32_t GetIterations() const { return mIterations; }

private:
    using Cache = TBarebonesHashTable<NoxHash128State, CAbstractFrameConversionSearchCache, CHashRecordKeyTraits>;

    // The line prefix of a call at depth: up to five "*--" marks.
    static const char* Prefix(int depth);
    void Log(const char* origin, const CLogText& text) const;

    Cache mCache{kCacheCapacity};
    CCountedPtr<CAbstractFrameConverter> mConverter;
    CRelayLoggerPtr mLogger;
    int32_t mIterations = 0;
    int32_t mDepth;
};
