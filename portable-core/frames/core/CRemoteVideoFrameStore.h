#pragma once

#include "portable-core/objects/CRecycledCountedObjectStore.h"

// The base of every frame store: a recycled-object store that deletes its
// pooled frames while it is still a frame store.
class CRemoteVideoFrameStore : public CRecycledCountedObjectStore {
public:
    CRemoteVideoFrameStore() = default;
    ~CRemoteVideoFrameStore() override;
};

using CRemoteVideoFrameStorePtr = CCountedPtr<CRemoteVideoFrameStore>;
