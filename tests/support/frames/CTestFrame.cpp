/*
 * Implements a frame whose map and alias hooks can be watched and steered from a test. Each hook
 * runs between EnterHook and LeaveHook, which track overlap, and adds to a call count and a shared
 * log. DoMap also passes a gate and a scripted failure before it lays out memory; the alias hooks
 * go on to the base class.
 */
#include "tests/support/frames/CTestFrame.h"

#include <cstdlib>

namespace {

std::atomic<int> gLiveTestFrames{0};

}  // namespace

CTestFrame::CTestFrame(const CAbstractFrameSpec& spec, const CAbstractFrameDevicePtr& device,
                       const CAbstractFrameLockedPtr& aliasingParent, bool ownAliasHooks)
    : CAbstractFrame(spec, device, aliasingParent)
{
    if (ownAliasHooks)
        DeclareOwnAliasHooks();
    ++gLiveTestFrames;
}

CTestFrame::CTestFrame(const CAbstractFrameStorePtr& store, const CAbstractFrameLockedPtr& aliasingParent)
    : CAbstractFrame(store, aliasingParent)
{
    DeclareOwnAliasHooks();
    ++gLiveTestFrames;
}

CTestFrame::~CTestFrame()
{
    std::free(mBlock);
    --gLiveTestFrames;
}

int CTestFrame::LiveCount()
{
    return gLiveTestFrames.load();
}

void CTestFrame::EnterHook(HookRun& run)
{
    const int running = ++run.mRunning;
    int most = run.mMost.load();
    // A failed exchange reloads most, so the loop ends once this thread has stored its count or
    // another has stored one at least as high. If two hooks overlap, the second sees running 2 and
    // raises mMost from 1 to 2.
    while (running > most && !run.mMost.compare_exchange_weak(most, running)) {
    }
}

void CTestFrame::LeaveHook(HookRun& run)
{
    --run.mRunning;
}

AFResult CTestFrame::DoMap(CImageBufferSpec& buffer, const CAbstractFrameMapMode&)
{
    EnterHook(mMapHooks);
    ++mMapCalls;
    Log("map");
    {
        std::unique_lock<std::mutex> hold(mGateMutex);
        // With the gate open, the wait returns without releasing the mutex, so WaitUntilBlocked
        // can't see this flag set. With it closed, the wait releases the mutex and the waiting
        // test sees a DoMap held inside.
        mBlocked = true;
        mGateChanged.notify_all();
        mGateChanged.wait(hold, [&] { return !mGateClosed; });
        mBlocked = false;
    }
    const AFResult failure = mMapFailure.load();
    if (failure != 0 && mMapFailuresLeft.load() != 0) {
        // A positive count is used up, so 2 fails two maps and lets the third run; a negative one
        // is never lowered and keeps failing.
        if (mMapFailuresLeft.load() > 0)
            --mMapFailuresLeft;
        LeaveHook(mMapHooks);
        return failure;
    }
    if (!mBlock) {
        const uint32_t size = GetSpec().GetTraits().GetAdjacentAllocationSize(0);
        // The block is made zeroed on the first successful pass and kept until destruction; a zero
        // size still asks for one byte.
        mBlock = static_cast<uint8_t*>(std::calloc(size ? size : 1, 1));
    }
    const AFResult laid = GetPlaneLayout(buffer, mBlock, 0);
    LeaveHook(mMapHooks);
    return laid;
}

AFResult CTestFrame::DoUnmap()
{
    EnterHook(mMapHooks);
    ++mUnmapCalls;
    Log("unmap");
    LeaveHook(mMapHooks);
    return 0;
}

AFResult CTestFrame::SetCompletionMarker(bool remember, const CAbstractAliasingPars& pars)
{
    EnterHook(mAliasHooks);
    ++mFirstAliasCalls;
    Log("alias+");
    const AFResult failure = mFirstAliasFailure.load();
    // A scripted failure skips the base call, yet the hook has already been counted and logged.
    const AFResult result = failure != 0 ? failure : CAbstractFrame::SetCompletionMarker(remember, pars);
    LeaveHook(mAliasHooks);
    return result;
}

AFResult CTestFrame::WaitForCompletion(bool write, CAbstractAliasingPars& pars)
{
    EnterHook(mAliasHooks);
    ++mLastAliasCalls;
    Log("alias-");
    mLastReleaseWrite = write;
    const AFResult result = CAbstractFrame::WaitForCompletion(write, pars);
    LeaveHook(mAliasHooks);
    return result;
}

void CTestFrame::CloseGate()
{
    std::lock_guard<std::mutex> hold(mGateMutex);
    mGateClosed = true;
}

void CTestFrame::OpenGate()
{
    std::lock_guard<std::mutex> hold(mGateMutex);
    mGateClosed = false;
    mGateChanged.notify_all();
}

void CTestFrame::WaitUntilBlocked()
{
    std::unique_lock<std::mutex> hold(mGateMutex);
    mGateChanged.wait(hold, [&] { return mBlocked; });
}

void CTestFrame::Log(const char* hook)
{
    std::lock_guard<std::mutex> hold(mLogMutex);
    if (!mHookLog.empty())
        mHookLog += ' ';
    mHookLog += hook;
}

std::string CTestFrame::HookLog()
{
    std::lock_guard<std::mutex> hold(mLogMutex);
    return mHookLog;
}
