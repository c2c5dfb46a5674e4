/*
 * Scripts when a marker completes, with both completion queries sharing one test count.
 */
#include "tests/support/frames/CTestCompletionMarker.h"

#include "portable-core/frames/core/CAbstractFrameDeviceContextHolder.h"
#include "portable-core/objects/CRecycledCountedObjectStore.h"

CTestCompletionMarker::CTestCompletionMarker(bool throttled, bool needsContext)
    : CAbstractFrameCompletionMarker(nullptr), mThrottled(throttled), mNeedsContext(needsContext)
{
}

bool CTestCompletionMarker::Answer()
{
    // With mCompleteAfterTests at 3, tests 1 and 2 answer false and later ones true; 0 completes
    // at the first test, -1 never.
    const int tests = ++mTests;
    const int after = mCompleteAfterTests.load();
    return after >= 0 && tests >= after;
}

bool CTestCompletionMarker::IsComplete(CAbstractFrameDevice*)
{
    return Answer();
}

bool CTestCompletionMarker::IsCompleteWithContext(CAbstractFrameDeviceContextHolder& holder)
{
    ++mContextTests;
    mContextWasLocked = holder.mLocked;
    return Answer();
}
