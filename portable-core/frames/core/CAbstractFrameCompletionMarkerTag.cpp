#include "portable-core/frames/core/CAbstractFrameCompletionMarkerTag.h"

CAbstractFrameCompletionMarkerTag::CAbstractFrameCompletionMarkerTag(const CRecycledCountedObjectStorePtr& store,
                                                                     const CAbstractFrameCompletionMarkerPtr& marker)
    : CRecycledCountedObject(store), mMarker(marker)
{
}

bool CAbstractFrameCompletionMarkerTag::PrepareForRecycling()
{
    mMarker.reset();
    mNext.reset();
    mFrames.SetCount(0);
    return true;
}
