#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CDataPullSocket.h"
#include "portable-core/sockets/core/CDataPushSocket.h"
#include "portable-core/sockets/core/CSidebandList.h"
#include "portable-core/sound/CFrameBlock.h"

// True when a request's frames can be copied to or from frames of the traits.
bool IsUsableBuffer(const CFramePointer& buffer, const CDataTraits& traits);

// Frames in memory with a pull face and a push face: what is written can be
// read back at any position, with its sideband entries. Optional zero margins
// lie before and after the content; a growable buffer grows with its writes.
// Both faces share one cursor, so one thread at a time uses a buffer.
class CDataBuffer : public CDataPullSocket, public CDataPushSocket {
public:
    enum : int {
        kLeaveUnzeroed = 1,  // storage not zeroed at construction
        kGrowable = 2,
    };

    CDataBuffer(const CDataTraits& format, const Int64& frameCount, int flags, const CSidebandList& sidebands,
                const Int64& headFrames, const Int64& tailFrames);
    // The source's format; with data, frameCount frames of it become the content.
    CDataBuffer(const CFrameBlock& source, const Int64& frameCount, int flags, const CSidebandList& sidebands,
                const Int64& headFrames, const Int64& tailFrames);
    // Reads frameCount frames (kSequential: the source's length) at the position
    // into a buffer without margins; frameCount is set to the count used.
    CDataBuffer(const CCountedPtr<CDataPullSocket>& source, Int64& frameCount, const Int64& position, int flags);
    // Copies format, frames, margins and flags; not the sideband entries.
    CDataBuffer(const CDataBuffer& other);
    ~CDataBuffer() override;

    // Takes the other's frames, margins and flags; keeps this buffer's entries.
    CDataBuffer& operator=(const CDataBuffer& other);

    // Resizes the content, keeping the frames in common; 0 or out of memory.
    int SetCapacity(const Int64& contentFrames);
    int64_t GetResourceUsage(int kind) override;

    const CFrameBlock& GetBlock() const { return mBlock; }
    const CSidebandList& GetSidebands() const { return mSidebands; }
    const Int64& GetHeadFrames() const { return mHeadFrames; }
    const Int64& GetTailFrames() const { return mTailFrames; }
    int GetFlags() const { return mFlags; }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;
    Int64 DoWrite(const CSocketWriteRequest& request) override;
    int DoFlush(bool final) override;

private:
    Int64 ContentCount() const { return mBlock.mCount - mHeadFrames - mTailFrames; }
    // The storage frame of content position p.
    CFramePointer ContentAt(const Int64& position) const;

    CFrameBlock mBlock;
    Int64 mCursor = 0;
    Int64 mHeadFrames = 0;
    Int64 mTailFrames = 0;
    CSidebandList mSidebands;
    int mFlags = 0;
};
