/*
 * Makes test frames and modules, counts the requests and lets a test script the pending answers.
 * Frames listed as pending or not pending get that fixed answer, and others fall through to the
 * base device. One mutex guards both lists and the next marker, so a test can change the script
 * while other threads query it.
 */
#include "tests/support/frames/CTestFrameDevice.h"

#include "tests/support/frames/CTestFrame.h"

CTestFrameDevice::CTestFrameDevice(CAbstractFrameType type, const CRelayLoggerPtr& logger)
    : CAbstractFrameDevice(logger, 1000000), mType(type)
{
}

CAbstractFramePtr CTestFrameDevice::MakeFrame(const CAbstractFrameSpec& spec)
{
    if (!IsSpecCompatible(spec))
        return nullptr;
    // Only an exception of type int becomes a null result; other types pass through. The count
    // rises after construction, so a failed frame isn't counted.
    try {
        CAbstractFramePtr frame(new CTestFrame(spec, CAbstractFrameDevicePtr(this)));
        ++mFramesMade;
        return frame;
    } catch (int) {
        return nullptr;
    }
}

CAbstractFramePtr CTestFrameDevice::MakeFrameForStore(const CAbstractFrameStorePtr& store)
{
    try {
        CAbstractFramePtr frame(new CTestFrame(store));
        ++mFramesMade;
        return frame;
    } catch (int) {
        return nullptr;
    }
}

CAbstractFrameDeviceModulePtr CTestFrameDevice::AttemptToMakeNewModule(const CAbstractFrameDeviceModuleParsPtr& pars,
                                                                       unsigned)
{
    // A refused request leaves mModulesMade unchanged.
    if (mRefuseModules)
        return nullptr;
    ++mModulesMade;
    return CAbstractFrameDeviceModulePtr(new CAbstractFrameDeviceModule(this, pars));
}

bool CTestFrameDevice::IsFramePending(const CAbstractFramePtr& frame, unsigned flags)
{
    {
        // The inner scope drops the lock before the base class runs, so base code that calls back
        // into this device can't deadlock on it.
        std::lock_guard<std::mutex> hold(mScriptMutex);
        if (mPending.count(frame.get()))
            return true;
        if (mNotPending.count(frame.get()))
            return false;
    }
    return CAbstractFrameDevice::IsFramePending(frame, flags);
}

bool CTestFrameDevice::IsMarkerPending(const CAbstractFrameCompletionMarkerPtr& marker, unsigned flags)
{
    ++mMarkerPendingCalls;
    return CAbstractFrameDevice::IsMarkerPending(marker, flags);
}

AFResult CTestFrameDevice::ReleaseCompletionMarker(CAbstractFrameCompletionMarkerPtr& marker,
                                                   const CCountedPtr<CAbstractFrameDevice>&)
{
    ++mMarkerRequests;
    std::lock_guard<std::mutex> hold(mScriptMutex);
    // The marker isn't used up: later requests get the same one until SetNextMarker replaces it.
    marker = mNextMarker;
    return 0;
}

void CTestFrameDevice::SetFramePending(const CAbstractFrame* frame, bool pending)
{
    // Inserting into one list and erasing from the other under a single lock keeps a frame from
    // being in both. Passing false therefore forces a "not pending" answer; it doesn't hand the
    // frame back to the base check.
    std::lock_guard<std::mutex> hold(mScriptMutex);
    (pending ? mPending : mNotPending).insert(frame);
    (pending ? mNotPending : mPending).erase(frame);
}

void CTestFrameDevice::SetNextMarker(const CAbstractFrameCompletionMarkerPtr& marker)
{
    std::lock_guard<std::mutex> hold(mScriptMutex);
    mNextMarker = marker;
}
