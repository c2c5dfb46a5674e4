#pragma once

#include "portable-core/sockets/adapters/CSoundPushBlockSocket.h"

// Takes mono frames and writes every sample into each channel of its
// downstream, a block at a time.
class CSoundPushReplicatorSocket : public CSoundPushBlockSocket {
public:
    // Throws kSocketParameterError for a null downstream or a block below 1
    // frame.
    CSoundPushReplicatorSocket(const CCountedPtr<CSoundPushSocket>& downstream, const Int64& blockFrames);
    ~CSoundPushReplicatorSocket() override;

protected:
    const CFrameBlock& GetConvertBlock() const override { return mBlock; }
    bool ConvertFrames(const void* in, const Int64& n) override;

private:
    CFrameBlock mBlock;
};
