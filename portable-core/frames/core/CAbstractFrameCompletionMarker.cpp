#include "portable-core/frames/core/CAbstractFrameCompletionMarker.h"

#include "portable-core/objects/TRegisteredDynCast.h"

CAbstractFrameCompletionMarker::CAbstractFrameCompletionMarker(const CRecycledCountedObjectStorePtr& store)
    : CRecycledCountedObject(store)
{
}

bool CAbstractFrameCompletionMarker::NeedsContextLock()
{
    return false;
}

bool CAbstractFrameCompletionMarker::IsQueryThrottled()
{
    return false;
}

bool CAbstractFrameCompletionMarker::IsComplete(CAbstractFrameDevice*)
{
    return false;
}

bool CAbstractFrameCompletionMarker::IsCompleteWithContext(CAbstractFrameDeviceContextHolder&)
{
    return false;
}

namespace {

// Cross-module registrations of the class.
const TRegisteredDynCast<CAbstractFrameCompletionMarker> sRegisteredDynCast;

}  // namespace
