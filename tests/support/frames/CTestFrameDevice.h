#pragma once

#include <atomic>
#include <mutex>
#include <set>

#include "portable-core/frames/core/CAbstractFrameDevice.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"

// A device for tests: makes CTestFrames of any spec it is compatible with,
// counts AttemptToMakeNewModule (refusing on request), answers IsFramePending
// from a per-frame script, and hands out a marker the test gives it from
// ReleaseCompletionMarker.
class CTestFrameDevice : public CAbstractFrameDevice {
public:
    explicit CTestFrameDevice(CAbstractFrameType type = kFrameTypeAbstract,
                              const CRelayLoggerPtr& logger = CRelayLoggerPtr());

    CAbstractFrameType GetType() override { return mType; }
    CAbstractFramePtr MakeFrame(const CAbstractFrameSpec& spec) override;
    CAbstractFramePtr MakeFrameForStore(const CAbstractFrameStorePtr& store) override;
    CAbstractFrameDeviceModulePtr AttemptToMakeNewModule(const CAbstractFrameDeviceModuleParsPtr& pars,
                                                         unsigned flags) override;
    bool IsFramePending(const CAbstractFramePtr& frame, unsigned flags) override;
    bool IsMarkerPending(const CAbstractFrameCompletionMarkerPtr& marker, unsigned flags) override;
    AFResult ReleaseCompletionMarker(CAbstractFrameCompletionMarkerPtr& marker,
                                     const CCountedPtr<CAbstractFrameDevice>& waiter) override;

    // Scripts IsFramePending for one frame; unscripted frames ask the base.
    void SetFramePending(const CAbstractFrame* frame, bool pending);
    // The next ReleaseCompletionMarker calls hand out this marker (null: none).
    void SetNextMarker(const CAbstractFrameCompletionMarkerPtr& marker);

    std::atomic<int> mModulesMade{0};
    std::atomic<bool> mRefuseModules{false};
    std::atomic<int> mFramesMade{0};
    // Barriers poll (and sleep between polls) only through IsMarkerPending.
    std::atomic<int> mMarkerPendingCalls{0};
    std::atomic<int> mMarkerRequests{0};

private:
    CAbstractFrameType mType;
    std::mutex mScriptMutex;
    std::set<const CAbstractFrame*> mPending;
    std::set<const CAbstractFrame*> mNotPending;
    CAbstractFrameCompletionMarkerPtr mNextMarker;
};
