#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSoundPushSocket.h"
#include "portable-core/sound/CFrameBlock.h"

// Takes mono frames and writes every sample into each channel of its
// downstream, a block at a time.
class CSoundPushReplicatorSocket : public CSoundPushSocket {
public:
    // Throws kSocketParameterError for a null downstream or a block below 1
    // frame.
    CSoundPushReplicatorSocket(const CCountedPtr<CSoundPushSocket>& downstream, const Int64& blockFrames);
    ~CSoundPushReplicatorSocket() override;

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override;
    int DoFlush(bool final) override;

private:
    CCountedPtr<CSoundPushSocket> mDownstream;
    CFrameBlock mBlock;
    Int64 mPosition = 0;
};
