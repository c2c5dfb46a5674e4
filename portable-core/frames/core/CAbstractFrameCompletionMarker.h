#pragma once

#include "portable-core/objects/CRecycledCountedObject.h"

class CAbstractFrameDevice;
struct CAbstractFrameDeviceContextHolder;

// A point in a device's queued asynchronous work; once complete, the device
// no longer uses the frames attached to it. The base answers false to every
// query; a backend with an asynchronous queue derives its markers from it.
class CAbstractFrameCompletionMarker : public CRecycledCountedObject {
public:
    explicit CAbstractFrameCompletionMarker(const CRecycledCountedObjectStorePtr& store);

    // The completion test needs the device's context locked.
    virtual bool NeedsContextLock();
    // The test is costly: at most once per retire interval, in list order.
    virtual bool IsQueryThrottled();
    virtual bool IsComplete(CAbstractFrameDevice* device);
    virtual bool IsCompleteWithContext(CAbstractFrameDeviceContextHolder& holder);
};

using CAbstractFrameCompletionMarkerPtr = CCountedPtr<CAbstractFrameCompletionMarker>;
