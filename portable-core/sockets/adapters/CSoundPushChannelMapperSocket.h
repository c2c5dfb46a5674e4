#pragma once

#include "portable-core/sockets/adapters/CSoundPushBlockSocket.h"

// Takes frames of one channel count and writes them downstream in another:
// the first channels that both have are copied, the downstream's others are
// zero. A block at a time.
class CSoundPushChannelMapperSocket : public CSoundPushBlockSocket {
public:
    // Accepts `channels` channels in the downstream's format and rate. Throws
    // kSocketParameterError for a null downstream, channels below 1 or a
    // block below 1 frame.
    CSoundPushChannelMapperSocket(const CCountedPtr<CSoundPushSocket>& downstream, int channels,
                                  const Int64& blockFrames);
    ~CSoundPushChannelMapperSocket() override;

protected:
    const CFrameBlock& GetConvertBlock() const override { return mBlock; }
    bool ConvertFrames(const void* in, const Int64& n) override;

private:
    CFrameBlock mBlock;
};
