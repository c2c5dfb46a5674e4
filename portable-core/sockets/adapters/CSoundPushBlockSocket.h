#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSoundPushSocket.h"
#include "portable-core/sound/CFrameBlock.h"

// A push socket that turns its frames into another layout and writes them
// downstream a block at a time, keeping the sideband entries of each block
// and stopping at the first short or failed write.
class CSoundPushBlockSocket : public CSoundPushSocket {
public:
    ~CSoundPushBlockSocket() override;

protected:
    CSoundPushBlockSocket(const CSoundTraits& traits, const CCountedPtr<CSoundPushSocket>& downstream);

    // The block the frames are turned into; its count bounds each write.
    virtual const CFrameBlock& GetConvertBlock() const = 0;
    // Turns n frames at `in` into the block; false where they cannot be.
    virtual bool ConvertFrames(const void* in, const Int64& n) = 0;

    Int64 DoWrite(const CSocketWriteRequest& request) override;
    int DoFlush(bool final) override;

    CCountedPtr<CSoundPushSocket> mDownstream;
    Int64 mPosition = 0;
};
