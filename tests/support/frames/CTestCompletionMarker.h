#pragma once

#include <atomic>

#include "portable-core/frames/core/CAbstractFrameCompletionMarker.h"

// A marker for tests: answers incomplete until its script says complete,
// after a number of tests or at once; it may be throttled or need the
// context. Counts its completion tests.
class CTestCompletionMarker : public CAbstractFrameCompletionMarker {
public:
    CTestCompletionMarker(bool throttled = false, bool needsContext = false);

    bool NeedsContextLock() override { return mNeedsContext; }
    bool IsQueryThrottled() override { return mThrottled; }
    bool IsComplete(CAbstractFrameDevice* device) override;
    bool IsCompleteWithContext(CAbstractFrameDeviceContextHolder& holder) override;

    // Complete from the n-th test on (1: the first test); negative never.
    std::atomic<int> mCompleteAfterTests{-1};
    std::atomic<int> mTests{0};
    std::atomic<int> mContextTests{0};
    std::atomic<bool> mContextWasLocked{false};

private:
    bool Answer();

    bool mThrottled;
    bool mNeedsContext;
};
