#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSoundPushSocket.h"
#include "portable-core/sound/CFrameBlock.h"

// Takes frames of one channel count and writes them downstream in another:
// the first channels that both have are copied, the downstream's others are
// zero. A block at a time.
class CSoundPushChannelMapperSocket : public CSoundPushSocket {
public:
    // Accepts `channels` channels in the downstream's format and rate. Throws
    // kSocketParameterError for a null downstream, channels below 1 or a
    // block below 1 frame.
    CSoundPushChannelMapperSocket(const CCountedPtr<CSoundPushSocket>& downstream, int channels,
                                  const Int64& blockFrames);
    ~CSoundPushChannelMapperSocket() override;

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override;
    int DoFlush(bool final) override;

private:
    CCountedPtr<CSoundPushSocket> mDownstream;
    CFrameBlock mBlock;
    Int64 mPosition = 0;
};
