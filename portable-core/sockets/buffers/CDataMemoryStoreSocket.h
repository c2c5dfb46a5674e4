#pragma once

#include <functional>
#include <vector>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/buffers/CDataBuffer.h"
#include "portable-core/sockets/core/CDataPullSocket.h"
#include "portable-core/sockets/core/CDataPushSocket.h"

// An unbounded store with a pull face and a push face, built from equal
// chunks added as writes (and reads) reach past what is held.
class CDataMemoryStoreSocket : public CDataPullSocket, public CDataPushSocket {
public:
    // Throws kSocketParameterError for chunks of fewer than 1 frame.
    CDataMemoryStoreSocket(const CDataTraits& format, const Int64& chunkFrames);
    ~CDataMemoryStoreSocket() override;

    // Adds zeroed chunks until at least that many frames are held.
    void EnsureCapacity(const Int64& frames);
    int GetChunkCount() const { return static_cast<int>(mChunks.size()); }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;
    Int64 DoWrite(const CSocketWriteRequest& request) override;
    int DoFlush(bool final) override;

private:
    // Moves `count` frames at `offset` of one chunk, `done` frames into the
    // request; answers the frames moved and sets `stop` to end the request.
    using ChunkStep = std::function<Int64(const CCountedPtr<CDataBuffer>& chunk, Int64 offset, Int64 count,
                                          Int64 done, bool& stop)>;
    // Moves up to `requested` frames from `position` on, chunk by chunk,
    // advancing it; answers the frames moved. A negative position moves none.
    Int64 MoveThroughChunks(Int64& position, Int64 requested, const ChunkStep& step);

    Int64 mReadPosition = 0;
    Int64 mWritePosition = 0;
    Int64 mChunkFrames = 0;
    Int64 mCapacity = 0;
    std::vector<CCountedPtr<CDataBuffer>> mChunks;
};
