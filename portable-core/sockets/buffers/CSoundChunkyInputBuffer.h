#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSidebandList.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"
#include "portable-core/sound/CFrameBlock.h"

// Reads its upstream in fixed chunks and keeps a sliding window of whole
// chunks in one block, with three zero chunks before and after it, so that a
// consumer can look at a chunk together with its neighbours.
class CSoundChunkyInputBuffer : public CSoundPullSocket {
public:
    // Throws kSocketParameterError for an empty window or a chunk below 1
    // frame; with primeNow a failing first fill throws its code. A window of
    // one chunk holds the chunk asked for, without its neighbours.
    CSoundChunkyInputBuffer(const CCountedPtr<CSoundPullSocket>& upstream, int windowChunks,
                            const Int64& chunkFrames, bool primeNow);
    ~CSoundChunkyInputBuffer() override;

    // A view of the chunk (before the stream or past its end: zeros), valid
    // until the next call that may move the window; null data when nothing
    // can be delivered. The request's list receives the chunk's entries.
    CFramePointer ReadChunks(const CSocketRequest& request, int index);
    // The first fill; 0, or the upstream's failure.
    int32_t Prime(const CSocketRequest& request);

    int GetWindowFirstChunk() const { return mWindowFirstChunk; }
    int GetChunkCount() const { return mChunkCount; }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

private:
    // Block frames of window slot `slot` (negative slots lie in the lead margin).
    CFramePointer SlotAt(const Int64& slot) const;
    CFramePointer FrameAt(const Int64& frame) const;
    void ZeroFrames(const Int64& frame, const Int64& count);

    CCountedPtr<CSoundPullSocket> mUpstream;
    Int64 mFrameCount = kSequential;
    Int64 mMarginFrames = 0;
    int32_t mWindowFirstChunk = 0;
    int32_t mWindowChunks = 0;
    CFrameBlock mBlock;
    Int64 mChunkFrames = 0;
    int32_t mChunkCount = 0;
    Int64 mReadPosition = 0;
    CSidebandList mSidebands;
    bool mPrimed = false;
};
