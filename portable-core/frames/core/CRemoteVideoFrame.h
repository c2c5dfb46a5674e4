#pragma once

#include <cstdint>

#include "portable-core/frames/core/CRemoteVideoFrameStore.h"
#include "portable-core/objects/CRecycledCountedObject.h"

// The base of every frame: a recycled object that counts itself as one frame
// in its resource usage and finds the frame store it came from.
class CRemoteVideoFrame : public CRecycledCountedObject {
public:
    // A null store makes a frame of no store, deleted at its last release.
    explicit CRemoteVideoFrame(const CRemoteVideoFrameStorePtr& store);

    static constexpr int kResourceFrames = 2;
    // The base's amount, plus 1 for kind 2 (frame objects).
    int64_t GetResourceUsage(int kind) override;

    // The frame store the frame was taken from, with a reference; null when
    // the frame belongs to no store or to a store of another kind.
    CRemoteVideoFrameStorePtr GetStore() const;
};
