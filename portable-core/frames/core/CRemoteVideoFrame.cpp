/*
 * Adds frame counting and a typed store lookup to the recycled object.
 */
#include "portable-core/frames/core/CRemoteVideoFrame.h"

CRemoteVideoFrame::CRemoteVideoFrame(const CRemoteVideoFrameStorePtr& store)
    : CRecycledCountedObject(CRecycledCountedObjectStorePtr(store))
{
}

int64_t CRemoteVideoFrame::GetResourceUsage(int kind)
{
    return CRecycledCountedObject::GetResourceUsage(kind) + (kind == kResourceFrames ? 1 : 0);
}

CRemoteVideoFrameStorePtr CRemoteVideoFrame::GetStore() const
{
    // The temporary base pointer lives until the full expression ends, so the store stays
    // referenced during the cast.
    return CRemoteVideoFrameStorePtr(dynamic_cast<CRemoteVideoFrameStore*>(CRecycledCountedObject::GetStore().get()));
}
