#pragma once

#include <pthread.h>

#include <cstdint>

#include "portable-core/frames/core/AFResult.h"
#include "portable-core/frames/core/CAbstractAdapterID.h"
#include "portable-core/frames/core/CAbstractFrameCompletionMarker.h"
#include "portable-core/frames/core/CAbstractFrameCompletionMarkerTag.h"
#include "portable-core/frames/core/CAbstractFrameDeviceModule.h"
#include "portable-core/frames/core/CAbstractFrameDeviceModulePars.h"
#include "portable-core/frames/core/CAbstractFrameSpec.h"
#include "portable-core/frames/core/CAbstractFrameType.h"
#include "portable-core/frames/core/TAnyThreadSpecific.h"
#include "portable-core/logging/CRelayLogger.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/objects/TBarebonesLazyArray.h"
#include "portable-core/text/CLogText.h"
#include "portable-core/time/LXTimeStamp.h"

class CAbstractFrame;
class CAbstractFrameStore;
using CAbstractFramePtr = CCountedPtr<CAbstractFrame>;
using CAbstractFrameStorePtr = CCountedPtr<CAbstractFrameStore>;

// The object of one backend on one adapter that makes frames. The base keeps
// the backend's device modules (shared, or per thread), serialises use of the
// backend's context and keeps the completion markers of queued work with the
// frames they cover. No backend of this system queues work, so its barriers
// and pending tests answer at once.
//
// Lock order: the context before the completion mutex. All three mutexes are
// recursive.
class CAbstractFrameDevice : public virtual CCountedObject {
public:
    // GetModule flags.
    static constexpr unsigned kModulePerThread = 1;  // the calling thread's own list
    static constexpr unsigned kModuleExclusive = 2;  // only a module nobody else holds
    // IsFramePending and IsMarkerPending flag: do not retire first.
    static constexpr unsigned kPendingNoRetire = 1;

    CAbstractFrameDevice(const CRelayLoggerPtr& logger, const int64_t& retireIntervalNs);
    ~CAbstractFrameDevice() override;

    virtual CAbstractFrameType GetType();
    virtual CCountedPtr<CAbstractAdapterID> GetAdapterID();
    virtual void* GetAPISpecificID();
    virtual CAbstractFramePtr MakeFrame(const CAbstractFrameSpec& spec);
    virtual bool IsSpecCompatible(const CAbstractFrameSpec& spec);
    virtual void Print(CLogText& text);
    virtual CCountedPtr<CAbstractFrameDevice> GetSelfPtr();
    virtual CAbstractFrameDeviceModulePtr GetModule(const CAbstractFrameDeviceModuleParsPtr& pars, unsigned flags);
    // Drops the tags of completed markers; costly tests run at most once per
    // retire interval unless forced.
    virtual void RetireCompletedMarkers(bool force);
    virtual bool IsFramePending(const CAbstractFramePtr& frame, unsigned flags);
    virtual bool IsMarkerPending(const CAbstractFrameCompletionMarkerPtr& marker, unsigned flags);
    // Makes this device's queued work complete before other goes on, polling
    // in 1 ms slices until the deadline; 0x8C000001 when it passes.
    virtual AFResult SynchronizationBarrier(const CCountedPtr<CAbstractFrameDevice>& other,
                                            const LXTimeStamp& deadline);
    virtual bool RemoveCompletionMarker(const CAbstractFrameCompletionMarkerPtr& marker);
    virtual void RemoveAllCompletionMarkers();
    virtual CAbstractFramePtr MakeFrameForStore(const CAbstractFrameStorePtr& store);
    virtual void PrintFields(CLogText& text);
    virtual CAbstractFrameDeviceModulePtr AttemptToMakeNewModule(const CAbstractFrameDeviceModuleParsPtr& pars,
                                                                 unsigned flags);
    // Locks the context: 0, or 0x8C000001 when a try finds it held elsewhere.
    virtual AFResult DoLockContext(bool tryOnly);
    virtual AFResult DoUnlockContext();
    // Queues a marker behind the work submitted so far; the base has no
    // queue and answers no marker.
    virtual AFResult ReleaseCompletionMarker(CAbstractFrameCompletionMarkerPtr& marker,
                                             const CCountedPtr<CAbstractFrameDevice>& waiter);
    virtual CAbstractFrameCompletionMarkerPtr MakeCompletionMarker();
    virtual AFResult AttachFramesToMarker(const TBarebonesLazyArray<CAbstractFramePtr>& frames,
                                          const CAbstractFrameCompletionMarkerPtr& marker);
    // Takes the frame out of every tag; a frame calls it as it goes.
    virtual void ForgetFrame(CAbstractFrame* frame);

    const CRelayLoggerPtr& GetLogger() const { return mLogger; }
    int64_t GetRetireInterval() const { return mRetireInterval; }
    // Tags in the list (for tests and printing).
    int CountCompletionTags();
    // Threads that hold per-thread modules of this device.
    int CountPerThreadCells() { return mPerThreadModules.CountCells(); }

protected:
    // Drops the shared and the per-thread module lists; a backend whose
    // modules live in its own context calls it before that context goes.
    void ReleaseAllModules();

private:
    CAbstractFrameDeviceModulePtr SearchModules(CAbstractFrameDeviceModulePtr& head,
                                                const CAbstractFrameDeviceModuleParsPtr& pars, unsigned flags);
    bool PerThreadSlotReady();
    bool OpenRetireGate(bool force);
    static void UnlinkTag(CAbstractFrameCompletionMarkerTagPtr* link);
    bool ListsFrame(CAbstractFrame* frame);

    pthread_mutex_t mDeviceMutex;
    pthread_mutex_t mContextMutex;
    pthread_mutex_t mCompletionMutex;
    CRelayLoggerPtr mLogger;
    CAbstractFrameDeviceModulePtr mModules;
    TAnyThreadSpecific<CAbstractFrameDeviceModulePtr> mPerThreadModules;
    int64_t mNextRetireTime = 0;
    int64_t mRetireInterval;
    CAbstractFrameCompletionMarkerTagPtr mTags;
    CCountedPtr<CAbstractFrameCompletionMarkerTagStore> mTagStore;
};

using CAbstractFrameDevicePtr = CCountedPtr<CAbstractFrameDevice>;

// After a GPU step has used some frames: asks each frame's root device for a
// completion marker and attaches the frames to it.
AFResult QueueFrameCompletionMarkers(TBarebonesLazyArray<CAbstractFramePtr>& frames);
AFResult QueueFramePairCompletionMarkers(const CAbstractFramePtr& a, const CAbstractFramePtr& b);
