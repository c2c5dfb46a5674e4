#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "portable-core/frames/core/CAbstractFrame.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"

// A frame for tests: counts its map and alias hooks, fails any of them with a
// chosen code, and can hold DoMap until the test lets it go. DoMap lays the
// planes out over a small block the frame owns. Made with ownAliasHooks
// false it declares no alias hooks of its own, so that its holds take the
// paths of a frame with the base hooks (which its own call when they run).
class CTestFrame : public CAbstractFrame {
public:
    CTestFrame(const CAbstractFrameSpec& spec, const CAbstractFrameDevicePtr& device,
               const CAbstractFrameLockedPtr& aliasingParent = CAbstractFrameLockedPtr(), bool ownAliasHooks = true);
    CTestFrame(const CAbstractFrameStorePtr& store,
               const CAbstractFrameLockedPtr& aliasingParent = CAbstractFrameLockedPtr());
    ~CTestFrame() override;

    AFResult DoMap(CImageBufferSpec& buffer, const CAbstractFrameMapMode& mode) override;
    AFResult DoUnmap() override;
    AFResult SetCompletionMarker(bool remember, const CAbstractAliasingPars& pars) override;
    AFResult WaitForCompletion(bool write, CAbstractAliasingPars& pars) override;

    std::atomic<int> mMapCalls{0};
    std::atomic<int> mUnmapCalls{0};
    std::atomic<int> mFirstAliasCalls{0};
    std::atomic<int> mLastAliasCalls{0};
    // Hooks of one counter running now, and the most ever at once (above 1
    // would mean two ran together).
    struct HookRun {
        std::atomic<int> mRunning{0};
        std::atomic<int> mMost{0};
    };
    HookRun mAliasHooks;
    HookRun mMapHooks;
    // A failure code the hook answers instead of running (0: run).
    std::atomic<AFResult> mMapFailure{0};
    std::atomic<AFResult> mFirstAliasFailure{0};
    // How many DoMap calls fail with mMapFailure; negative: all of them.
    std::atomic<int> mMapFailuresLeft{-1};
    std::atomic<bool> mLastReleaseWrite{false};

    // DoMap waits in the gate until OpenGate; WaitUntilBlocked waits until a
    // DoMap is inside it.
    void CloseGate();
    void OpenGate();
    void WaitUntilBlocked();

    // The hooks in the order they ran: "alias+", "alias-", "map", "unmap".
    std::string HookLog();

    // Frames of this class alive in the process.
    static int LiveCount();

private:
    static void EnterHook(HookRun& run);
    static void LeaveHook(HookRun& run);

    void Log(const char* hook);

    std::mutex mLogMutex;
    std::string mHookLog;
    std::mutex mGateMutex;
    std::condition_variable mGateChanged;
    bool mGateClosed = false;
    bool mBlocked = false;
    uint8_t* mBlock = nullptr;
};
