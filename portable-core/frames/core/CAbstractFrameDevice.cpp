#include "portable-core/frames/core/CAbstractFrameDevice.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "portable-core/base/NoxResult.h"
#include "portable-core/base/NoxSleep.h"
#include "portable-core/frames/core/AppendValueText.h"
#include "portable-core/frames/core/CAbstractFrame.h"
#include "portable-core/frames/core/CAbstractFrameDeviceContextHolder.h"
#include "portable-core/frames/core/InitRecursiveMutex.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/time/NoxWallClock.h"

namespace {

constexpr int64_t kBarrierSliceNs = 1000000;

// Holds a POSIX mutex for a scope.
class StMutex {
public:
    explicit StMutex(pthread_mutex_t& mutex) : mMutex(mutex) { pthread_mutex_lock(&mMutex); }
    ~StMutex() { pthread_mutex_unlock(&mMutex); }
    StMutex(const StMutex&) = delete;
    StMutex& operator=(const StMutex&) = delete;

private:
    pthread_mutex_t& mMutex;
};

}  // namespace

CAbstractFrameDevice::CAbstractFrameDevice(const CRelayLoggerPtr& logger, const int64_t& retireIntervalNs)
    : mLogger(logger), mRetireInterval(retireIntervalNs)
{
    InitRecursiveMutex(mDeviceMutex);
    InitRecursiveMutex(mContextMutex);
    InitRecursiveMutex(mCompletionMutex);
    try {
        mTagStore = new CAbstractFrameCompletionMarkerTagStore(CAbstractFrameCompletionMarkerPtr());
    } catch (...) {
        pthread_mutex_destroy(&mCompletionMutex);
        pthread_mutex_destroy(&mContextMutex);
        pthread_mutex_destroy(&mDeviceMutex);
        throw;
    }
}

CAbstractFrameDevice::~CAbstractFrameDevice()
{
    RemoveAllCompletionMarkers();
    ReleaseAllModules();
    mTagStore.reset();
    mTags.reset();
    mLogger.reset();
    pthread_mutex_destroy(&mCompletionMutex);
    pthread_mutex_destroy(&mContextMutex);
    pthread_mutex_destroy(&mDeviceMutex);
}

void CAbstractFrameDevice::ReleaseAllModules()
{
    {
        StMutex hold(mDeviceMutex);
        while (mModules) {
            CAbstractFrameDeviceModulePtr module = std::move(mModules);
            mModules = std::move(module->mNext);
        }
    }
    // The modules that threads keep go now, not when the threads end.
    mPerThreadModules.ReleaseAll();
}

CAbstractFrameType CAbstractFrameDevice::GetType()
{
    return kFrameTypeAbstract;
}

CCountedPtr<CAbstractAdapterID> CAbstractFrameDevice::GetAdapterID()
{
    return nullptr;
}

void* CAbstractFrameDevice::GetAPISpecificID()
{
    return nullptr;
}

CAbstractFramePtr CAbstractFrameDevice::MakeFrame(const CAbstractFrameSpec&)
{
    return nullptr;
}

bool CAbstractFrameDevice::IsSpecCompatible(const CAbstractFrameSpec& spec)
{
    if (spec.GetType() != kFrameTypeAny && spec.GetType() != GetType())
        return false;
    if (spec.GetSubtype() > kFrameSubtypeDefault)
        return false;
    if (!spec.GetAdapterID())
        return true;
    const CCountedPtr<CAbstractAdapterID> adapter = GetAdapterID();
    return adapter && spec.GetAdapterID()->IsSameAdapter(adapter.get());
}

void CAbstractFrameDevice::Print(CLogText& text)
{
    text.Append("[");
    PrintFields(text);
    text.Append("]");
}

CCountedPtr<CAbstractFrameDevice> CAbstractFrameDevice::GetSelfPtr()
{
    return CCountedPtr<CAbstractFrameDevice>(this);
}

bool CAbstractFrameDevice::PerThreadSlotReady()
{
    if (mPerThreadModules.IsCreated())
        return true;
    StMutex hold(mDeviceMutex);
    return mPerThreadModules.Create();
}

CAbstractFrameDeviceModulePtr CAbstractFrameDevice::GetModule(const CAbstractFrameDeviceModuleParsPtr& pars,
                                                              unsigned flags)
{
    // Without a key for the thread's list (the system has none left) the
    // shared list serves.
    if ((flags & kModulePerThread) && PerThreadSlotReady()) {
        auto& cell = mPerThreadModules.GetElem();
        return SearchModules(cell.mValue, pars, flags);
    }
    StMutex hold(mDeviceMutex);
    return SearchModules(mModules, pars, flags);
}

CAbstractFrameDeviceModulePtr CAbstractFrameDevice::SearchModules(CAbstractFrameDeviceModulePtr& head,
                                                                  const CAbstractFrameDeviceModuleParsPtr& pars,
                                                                  unsigned flags)
{
    for (CAbstractFrameDeviceModule* module = head.get(); module; module = module->mNext.get()) {
        if ((flags & kModuleExclusive) && module->GetRefCount() > 1)
            continue;
        if (module->mPars && module->mPars->IsEqual(pars))
            return CAbstractFrameDeviceModulePtr(module);
    }
    CAbstractFrameDeviceModulePtr made = AttemptToMakeNewModule(pars, flags);
    if (!made)
        return nullptr;
    made->mNext = std::move(head);
    head = made;
    return made;
}

bool CAbstractFrameDevice::OpenRetireGate(bool force)
{
    const int64_t now = KTAVGetWallClockNs();
    if (!force && now < mNextRetireTime)
        return false;
    mNextRetireTime = now + mRetireInterval;
    return true;
}

void CAbstractFrameDevice::UnlinkTag(CAbstractFrameCompletionMarkerTagPtr* link)
{
    CAbstractFrameCompletionMarkerTagPtr tag = std::move(*link);
    *link = std::move(tag->mNext);
}

void CAbstractFrameDevice::RetireCompletedMarkers(bool force)
{
    // 0: gate not consulted; 1: gate open; 2: open, and a marker that needs
    // the context was met; 3: no further throttled test in this pass.
    int state = 0;
    bool secondPass = false;
    {
        StMutex hold(mCompletionMutex);
        CAbstractFrameCompletionMarkerTagPtr* link = &mTags;
        while (*link) {
            CAbstractFrameCompletionMarkerTag* tag = link->get();
            CAbstractFrameCompletionMarker* marker = tag->mMarker.get();
            if (!marker) {
                UnlinkTag(link);
                continue;
            }
            const bool throttled = marker->IsQueryThrottled();
            if (throttled && state != 1) {
                if (state != 0 || !OpenRetireGate(force)) {
                    if (state == 0)
                        state = 3;
                    link = &tag->mNext;
                    continue;
                }
                state = 1;
            }
            if (marker->NeedsContextLock()) {
                if (state == 1)
                    state = 2;
                secondPass = true;
                link = &tag->mNext;
                continue;
            }
            if (marker->IsComplete(this)) {
                UnlinkTag(link);
                continue;
            }
            if (throttled)
                state = 3;
            link = &tag->mNext;
        }
    }
    if (!secondPass)
        return;

    CCountedPtr<CAbstractFrameDevice> self(this);
    DoLockContext(false);
    CAbstractFrameDeviceContextHolder holder{this, true};
    pthread_mutex_lock(&mCompletionMutex);
    CAbstractFrameCompletionMarkerTagPtr* link = &mTags;
    while (*link) {
        CAbstractFrameCompletionMarkerTagPtr tag = *link;
        CAbstractFrameCompletionMarkerPtr marker = tag->mMarker;
        if (!marker) {
            UnlinkTag(link);
            continue;
        }
        const bool throttled = marker->IsQueryThrottled();
        bool complete = false;
        if (!marker->NeedsContextLock()) {
            if (!throttled || state != 2) {
                link = &tag->mNext;
                continue;
            }
            // Tested without the context, which is given back meanwhile; the
            // context is taken again before the completion mutex.
            pthread_mutex_unlock(&mCompletionMutex);
            DoUnlockContext();
            pthread_mutex_lock(&mCompletionMutex);
            complete = marker->IsComplete(this);
            pthread_mutex_unlock(&mCompletionMutex);
            DoLockContext(false);
            pthread_mutex_lock(&mCompletionMutex);
            // The list may have changed meanwhile: find the tag again.
            link = &mTags;
            while (*link && link->get() != tag.get())
                link = &(*link)->mNext;
            if (!*link) {
                link = &mTags;
                if (!complete)
                    state = 3;
                continue;
            }
        } else {
            if (throttled) {
                if (state == 3 || (state == 0 && !OpenRetireGate(force))) {
                    state = 3;
                    link = &tag->mNext;
                    continue;
                }
                if (state == 0)
                    state = 1;
            }
            complete = marker->IsCompleteWithContext(holder);
        }
        if (complete) {
            UnlinkTag(link);
            continue;
        }
        if (throttled)
            state = 3;
        link = &tag->mNext;
    }
    pthread_mutex_unlock(&mCompletionMutex);
    DoUnlockContext();
}

bool CAbstractFrameDevice::ListsFrame(CAbstractFrame* frame)
{
    for (CAbstractFrameCompletionMarkerTag* tag = mTags.get(); tag; tag = tag->mNext.get()) {
        if (!tag->mMarker)
            continue;
        for (int32_t i = 0; i < tag->mFrames.GetCount(); ++i)
            if (tag->mFrames[i] == frame)
                return true;
    }
    return false;
}

bool CAbstractFrameDevice::IsFramePending(const CAbstractFramePtr& frame, unsigned flags)
{
    {
        StMutex hold(mCompletionMutex);
        if (!mTags)
            return false;
    }
    if (!(flags & kPendingNoRetire))
        RetireCompletedMarkers(false);
    StMutex hold(mCompletionMutex);
    return ListsFrame(frame.get());
}

bool CAbstractFrameDevice::IsMarkerPending(const CAbstractFrameCompletionMarkerPtr& marker, unsigned flags)
{
    if (!marker)
        return false;
    {
        StMutex hold(mCompletionMutex);
        if (!mTags)
            return false;
    }
    if (!(flags & kPendingNoRetire))
        RetireCompletedMarkers(false);
    StMutex hold(mCompletionMutex);
    for (CAbstractFrameCompletionMarkerTag* tag = mTags.get(); tag; tag = tag->mNext.get())
        if (tag->mMarker.get() == marker.get())
            return true;
    return false;
}

AFResult CAbstractFrameDevice::SynchronizationBarrier(const CCountedPtr<CAbstractFrameDevice>& other,
                                                      const LXTimeStamp& deadline)
{
    CAbstractFrameCompletionMarkerPtr marker;
    AFResult result = ReleaseCompletionMarker(marker, other);
    if (!marker)
        return result;
    TBarebonesLazyArray<CAbstractFramePtr> none;
    result = AttachFramesToMarker(none, marker);
    if (result < 0)
        return result;
    while (IsMarkerPending(marker, 0)) {
        int64_t remaining = -1;  // unlimited
        if (deadline == kLXTimeStampExpired || deadline == 0)
            remaining = 0;
        else if (deadline > 0 && deadline != kLXTimeStampUnlimited)
            remaining = std::max<int64_t>(0, deadline - KTAVGetWallClockNs());
        const int64_t slice = remaining < 0 ? kBarrierSliceNs : std::min(remaining, kBarrierSliceNs);
        if (slice > 0) {
            SleepMicroseconds(static_cast<uint64_t>((slice + 999) / 1000));
            continue;
        }
        RelayLoggerPrintf(mLogger,
                          "virtual AFResult CAbstractFrameDevice::SynchronizationBarrier(const "
                          "CCountedPtr<CAbstractFrameDevice> &, const LXTimeStamp &)",
                          4, "Timeout expired while querying completion for arbitration.");
        RemoveCompletionMarker(marker);
        return kSocketTimeout;
    }
    return result;
}

bool CAbstractFrameDevice::RemoveCompletionMarker(const CAbstractFrameCompletionMarkerPtr& marker)
{
    bool found = false;
    StMutex hold(mCompletionMutex);
    CAbstractFrameCompletionMarkerTagPtr* link = &mTags;
    while (*link) {
        CAbstractFrameCompletionMarkerTag* tag = link->get();
        if (!tag->mMarker || tag->mMarker.get() == marker.get()) {
            found = found || (tag->mMarker && tag->mMarker.get() == marker.get());
            UnlinkTag(link);
            continue;
        }
        link = &tag->mNext;
    }
    return found;
}

void CAbstractFrameDevice::RemoveAllCompletionMarkers()
{
    StMutex hold(mCompletionMutex);
    while (mTags)
        UnlinkTag(&mTags);
}

CAbstractFramePtr CAbstractFrameDevice::MakeFrameForStore(const CAbstractFrameStorePtr&)
{
    return nullptr;
}

void CAbstractFrameDevice::PrintFields(CLogText& text)
{
    text.Append("Type:");
    text.Append(GetFrameTypeName(GetType()));
    if (const void* id = GetAPISpecificID()) {
        text.Append(" APISpecificID:");
        AppendValueText(text, id);
    }
    text.Append(" AdapterID:");
    if (const CCountedPtr<CAbstractAdapterID> adapter = GetAdapterID())
        adapter->Print(text);
    else
        text.Append("<missing>");
}

CAbstractFrameDeviceModulePtr CAbstractFrameDevice::AttemptToMakeNewModule(const CAbstractFrameDeviceModuleParsPtr&,
                                                                           unsigned)
{
    return nullptr;
}

AFResult CAbstractFrameDevice::DoLockContext(bool tryOnly)
{
    if (!tryOnly) {
        pthread_mutex_lock(&mContextMutex);
        return 0;
    }
    return pthread_mutex_trylock(&mContextMutex) == 0 ? 0 : kSocketTimeout;
}

AFResult CAbstractFrameDevice::DoUnlockContext()
{
    pthread_mutex_unlock(&mContextMutex);
    return 0;
}

AFResult CAbstractFrameDevice::ReleaseCompletionMarker(CAbstractFrameCompletionMarkerPtr& marker,
                                                       const CCountedPtr<CAbstractFrameDevice>&)
{
    marker.reset();
    return 0;
}

CAbstractFrameCompletionMarkerPtr CAbstractFrameDevice::MakeCompletionMarker()
{
    CAbstractFrameCompletionMarkerPtr marker;
    SafeNew(marker, CRecycledCountedObjectStorePtr());
    return marker;
}

AFResult CAbstractFrameDevice::AttachFramesToMarker(const TBarebonesLazyArray<CAbstractFramePtr>& frames,
                                                    const CAbstractFrameCompletionMarkerPtr& marker)
{
    if (!marker)
        return kNoxResultInvalidPointer;
    for (int32_t i = 0; i < frames.GetCount(); ++i)
        if (!frames[i] || frames[i]->GetDevice().get() != this)
            return kNoxResultUnexpected;
    CRecycledCountedObjectPtr taken = mTagStore->Acquire(true);
    CAbstractFrameCompletionMarkerTagPtr tag(static_cast<CAbstractFrameCompletionMarkerTag*>(taken.get()));
    taken.reset();
    if (!tag)
        return kNoxResultOutOfMemory;
    tag->mMarker = marker;
    for (int32_t i = 0; i < frames.GetCount(); ++i) {
        if (tag->mFrames.Append(frames[i].get()) != 0)
            return kNoxResultOutOfMemory;
    }
    StMutex hold(mCompletionMutex);
    CAbstractFrameCompletionMarkerTagPtr* link = &mTags;
    while (*link)
        link = &(*link)->mNext;
    *link = std::move(tag);
    return 0;
}

void CAbstractFrameDevice::ForgetFrame(CAbstractFrame* frame)
{
    StMutex hold(mCompletionMutex);
    for (CAbstractFrameCompletionMarkerTag* tag = mTags.get(); tag; tag = tag->mNext.get()) {
        for (int32_t i = tag->mFrames.GetCount() - 1; i >= 0; --i)
            if (tag->mFrames[i] == frame)
                tag->mFrames.RemoveAt(i);
    }
}

int CAbstractFrameDevice::CountCompletionTags()
{
    StMutex hold(mCompletionMutex);
    int n = 0;
    for (CAbstractFrameCompletionMarkerTag* tag = mTags.get(); tag; tag = tag->mNext.get())
        ++n;
    return n;
}

namespace {

CAbstractFrameDevice* RootDeviceOf(const CAbstractFramePtr& frame)
{
    CAbstractFrame* root = frame.get();
    while (root && root->GetAliasingParent().GetFrame())
        root = root->GetAliasingParent().GetFrame().get();
    return root ? root->GetDevice().get() : nullptr;
}

// Asks the device for a marker and attaches the frames; the attach result is
// not passed on.
AFResult QueueOnDevice(CAbstractFrameDevice* device, const TBarebonesLazyArray<CAbstractFramePtr>& frames,
                       bool* gotMarker)
{
    CAbstractFrameCompletionMarkerPtr marker;
    const AFResult result = device->ReleaseCompletionMarker(marker, nullptr);
    *gotMarker = marker != nullptr;
    if (result >= 0 && marker)
        device->AttachFramesToMarker(frames, marker);
    return result;
}

}  // namespace

AFResult QueueFrameCompletionMarkers(TBarebonesLazyArray<CAbstractFramePtr>& frames)
{
    const int32_t count = frames.GetCount();
    if (count == 0)
        return 0;
    bool sameDevice = true;
    CAbstractFrameDevice* first = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        CAbstractFrameDevice* device = frames[i] ? RootDeviceOf(frames[i]) : nullptr;
        if (!device)
            return kNoxResultInvalidPointer;
        if (i == 0)
            first = device;
        else if (device != first)
            sameDevice = false;
    }
    bool gotMarker = false;
    if (sameDevice)
        return QueueOnDevice(first, frames, &gotMarker);

    // Groups of frames by root device, in order of first appearance.
    std::vector<bool> taken(static_cast<size_t>(count), false);
    AFResult answer = 0;
    for (int32_t start = 0; start < count; ++start) {
        if (taken[static_cast<size_t>(start)])
            continue;
        CAbstractFrameDevice* device = RootDeviceOf(frames[start]);
        TBarebonesLazyArray<CAbstractFramePtr> group;
        for (int32_t i = start; i < count; ++i) {
            if (taken[static_cast<size_t>(i)] || RootDeviceOf(frames[i]) != device)
                continue;
            taken[static_cast<size_t>(i)] = true;
            const AFResult appended = group.Append(frames[i]);
            if (appended != 0)
                return appended;
        }
        const AFResult result = QueueOnDevice(device, group, &gotMarker);
        if (gotMarker && result >= 0)
            answer = result;
    }
    return answer;
}

AFResult QueueFramePairCompletionMarkers(const CAbstractFramePtr& a, const CAbstractFramePtr& b)
{
    TBarebonesLazyArray<CAbstractFramePtr> frames;
    for (const CAbstractFramePtr* frame : {&a, &b}) {
        if (*frame) {
            const AFResult appended = frames.Append(*frame);
            if (appended != 0)
                return appended;
        }
    }
    return QueueFrameCompletionMarkers(frames);
}

int32_t LockFrameDeviceContext(CAbstractFrameDeviceContextHolder& holder)
{
    const AFResult result = holder.mDevice->DoLockContext(false);
    holder.mLocked = result == 0;
    return result;
}

bool TryLockFrameDeviceContext(CAbstractFrameDeviceContextHolder& holder)
{
    holder.mLocked = holder.mDevice->DoLockContext(true) == 0;
    return holder.mLocked;
}

int32_t UnlockFrameDeviceContext(CAbstractFrameDeviceContextHolder& holder)
{
    holder.mLocked = false;
    return holder.mDevice->DoUnlockContext();
}
