#pragma once

#include "portable-core/frames/core/CAbstractFrameCompletionMarker.h"
#include "portable-core/objects/CRecycledCountedObject.h"
#include "portable-core/objects/TBarebonesLazyArray.h"
#include "portable-core/objects/TRecycledCountedObjectStore.h"

class CAbstractFrame;

// One entry of a device's list of markers it still waits for: the marker and
// the frames (not counted) that stay in use until it completes.
class CAbstractFrameCompletionMarkerTag : public CRecycledCountedObject {
public:
    CAbstractFrameCompletionMarkerTag(const CRecycledCountedObjectStorePtr& store,
                                      const CAbstractFrameCompletionMarkerPtr& marker);

    // Drops marker and link and empties the frame list, keeping its storage
    // for the next use.
    bool PrepareForRecycling() override;

    CAbstractFrameCompletionMarkerPtr mMarker;
    CCountedPtr<CAbstractFrameCompletionMarkerTag> mNext;
    TBarebonesLazyArray<CAbstractFrame*> mFrames;
};

using CAbstractFrameCompletionMarkerTagPtr = CCountedPtr<CAbstractFrameCompletionMarkerTag>;
using CAbstractFrameCompletionMarkerTagStore =
    TRecycledCountedObjectStore<CAbstractFrameCompletionMarkerTag, CAbstractFrameCompletionMarkerPtr>;
